/*
 * Works out the main panel's layout, speed, snapshot-name, converter-argument, volume, seek and
 * slider-range rules from their arguments alone, keeping no state between calls. FreeSnapshotPath
 * is the only function that reaches outside its arguments, and it does so only through the isTaken
 * callback the caller passes in. The speed functions take their answers from the table in
 * engine/playback_speed.h.
 */
#include "shell/main_dlg_rules.h"

#include <QFile>
#include <algorithm>
#include <cstdint>

#include "engine/playback_speed.h"

using platform::Rect;

namespace main_panel {

namespace {

constexpr int kStatusBarHeight = 38;
// The picture pane starts one row below the status bar's 38 pixels.
constexpr int kVideoTop = 39;
constexpr int kControlBarHeight = 80;
constexpr int kPlaylistWidth = 245;
// The bars stop one pixel short of the playlist column.
constexpr int kBarsRightMargin = 246;
// The slider counts milliseconds in 32 bits: seven weeks, far beyond a day's recording.
constexpr int64_t kLongestShownDurationMs = UINT32_MAX;

constexpr int kMostSnapshotsPerSecond = 1000;

}  // namespace

std::optional<PaneRects> LayoutRects(int layout, const Rect& client) {
    const auto [l, t, r, b] = client;
    if (layout == kLayoutWithPlaylist) {
        // Example with client {0,0,960,650}: ctrl {0,570,714,650}, list {715,0,960,650}, play
        // {0,39,715,570}, status {0,0,714,38}; the playlist takes the rightmost 245 columns.
        return PaneRects{{l, b - kControlBarHeight, r - kBarsRightMargin, b},
                         {r - kPlaylistWidth, t, r, b},
                         {l, t + kVideoTop, r - kPlaylistWidth, b - kControlBarHeight},
                         {l, t, r - kBarsRightMargin, t + kStatusBarHeight}};
    }
    if (layout == kLayoutWithoutPlaylist) {
        // The list rectangle is empty, and the other three panes take the full width.
        return PaneRects{{l, b - kControlBarHeight, r, b},
                         {0, 0, 0, 0},
                         {l, t + kVideoTop, r, b - kControlBarHeight},
                         {l, t, r, t + kStatusBarHeight}};
    }
    // Any other layout code, such as 0 or 3, gives nothing.
    return std::nullopt;
}

int NextSlowerSpeed(int speed) { return PlaybackSpeedOrNormal(speed).slower; }

int NextFasterSpeed(int speed) { return PlaybackSpeedOrNormal(speed).faster; }

int NextReviewSlowerSpeed(int speed) { return PlaybackSpeedOrNormal(speed).reviewDown; }

int NextReviewFasterSpeed(int speed) { return PlaybackSpeedOrNormal(speed).reviewUp; }

QString SpeedMark(int speed) { return QString::fromLatin1(PlaybackSpeedOrNormal(speed).label); }

QString SnapshotFileName(const std::tm& localTime) {
    // tm_year counts from 1900 and tm_mon from 0, so they are shifted; arg() pads nothing, so hour
    // 9 stays "9".
    return QStringLiteral("%1_%2_%3-%4_%5_%6.jpg")
        .arg(localTime.tm_year + 1900)
        .arg(localTime.tm_mon + 1)
        .arg(localTime.tm_mday)
        .arg(localTime.tm_hour)
        .arg(localTime.tm_min)
        .arg(localTime.tm_sec);
}

QString SnapshotPath(const QString& folder, const std::tm& localTime) {
    return folder + SnapshotFileName(localTime);
}

QString FreeSnapshotPath(const QString& folder, const std::tm& localTime,
                         const std::function<bool(const QString& path)>& isTaken) {
    const QString first = SnapshotPath(folder, localTime);
    QString path = first;
    // Bounded, so that a folder that claims every name cannot hold the player here.
    for (int suffix = 2; suffix <= kMostSnapshotsPerSecond && isTaken(path); ++suffix) {
        // The ".jpg" is chopped from the first name each time, so suffixes replace one another
        // ("a_2.jpg", then "a_3.jpg") rather than pile up.
        path = first.chopped(4) + QStringLiteral("_%1.jpg").arg(suffix);
    }
    return path;
}

QString ConverterPath(const QString& playerPath) {
    QString path = playerPath;
    return path.replace(QStringLiteral("Quillon"), QStringLiteral("Kadrel"), Qt::CaseSensitive);
}

QStringList ConverterArguments(const QString& converterPath, uint32_t languageId, const QString& playingFile,
                               const std::optional<std::pair<int64_t, int64_t>>& stretch) {
    QStringList arguments{converterPath, QString::number(languageId)};
    // Without a playing file, any stretch passed in is dropped too.
    if (playingFile.isEmpty()) return arguments;
    arguments << playingFile;
    if (stretch) {
        arguments << QStringLiteral("--from") << QString::number(stretch->first) << QStringLiteral("--to")
                  << QString::number(stretch->second);
    }
    return arguments;
}

QStringList ClockExportConverterArguments(const QString& converterPath, const QStringList& files,
                                          const ClockStretch& stretch, const QString& outFolder) {
    std::vector<std::string> paths;
    // Names go to the local file-name encoding for ClockExportArguments, which works on byte
    // strings, and each argument is decoded back on return.
    for (const QString& file : files) paths.push_back(QFile::encodeName(file).toStdString());
    QStringList arguments{converterPath};
    for (const std::string& argument : ClockExportArguments(paths, stretch, QFile::encodeName(outFolder).toStdString()))
        arguments << QFile::decodeName(QByteArray::fromStdString(argument));
    return arguments;
}

uint32_t SteppedVolume(uint32_t volume, int steps) {
    // Widened to 64 bits so the sum cannot wrap: 1000 with -1 step gives -3096, clamped to 0, and
    // 65000 with +1 gives 69096, clamped to 65535.
    const int64_t stepped = static_cast<int64_t>(volume) + static_cast<int64_t>(steps) * kVolumeStep;
    return static_cast<uint32_t>(std::clamp<int64_t>(stepped, 0, kLoudestVolume));
}

int64_t RelativeSeekTarget(int64_t positionMs, int64_t durationMs, int64_t deltaMs) {
    // Example: position 5000, delta -8000 lands at 0; with duration 60000, position 58000 and
    // delta +5000 land at 60000.
    int64_t target = std::max<int64_t>(positionMs + deltaMs, 0);
    if (durationMs > 0) target = std::min(target, durationMs);
    return target;
}

std::optional<uint32_t> SliderRangeForDuration(int64_t durationMs) {
    // Negative durations are treated like 0 and leave the range unchanged.
    if (durationMs < 1) return std::nullopt;
    // The whole duration is compared: its low 32 bits alone could pass for a short file.
    return static_cast<uint32_t>(std::min<int64_t>(durationMs, kLongestShownDurationMs));
}

}  // namespace main_panel
