#include "shell/camera_runs.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <numeric>
#include <optional>

#include "engine/media_facts.h"
#include "engine/record/record_file.h"
#include "panels/path_rules.h"

namespace {

constexpr int kShortestStampDigits = 4;

bool IsStampSeparator(QChar c) { return c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char(' ') || c == QLatin1Char('.') || c == QLatin1Char('T'); }

// Where a run of at least kShortestStampDigits digits begins in text; -1 when none does.
qsizetype FirstStampStart(const QString& text) {
    qsizetype runStart = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool digit = i < text.size() && text[i].isDigit();
        if (digit && runStart < 0) runStart = i;
        if (digit) continue;
        if (runStart >= 0 && i - runStart >= kShortestStampDigits) return runStart;
        runStart = -1;
    }
    return -1;
}

// Where the stamp starting at start ends: past its last digit among digits and separators.
qsizetype StampEnd(const QString& text, qsizetype start) {
    qsizetype end = start;
    for (qsizetype i = start; i < text.size() && (text[i].isDigit() || IsStampSeparator(text[i])); ++i)
        if (text[i].isDigit()) end = i + 1;
    return end;
}

// What of a file says which camera it may belong to, worked out once per file.
struct CameraSign {
    QString folder;
    QString nameKey;
    int width;
    int height;
    ClockKind clockKind;

    bool operator==(const CameraSign&) const = default;
};

CameraSign SignOf(const CameraFile& file) {
    const QFileInfo info(file.path);
    return {info.absolutePath(), CameraNameKey(info.fileName()), file.width, file.height, file.clock.kind};
}

}  // namespace

QString CameraNameKey(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? fileName.left(dot) : fileName;
    const qsizetype start = FirstStampStart(stem);
    if (start < 0) return QString();
    return stem.left(start) + QLatin1Char('*') + stem.mid(StampEnd(stem, start)) + fileName.mid(stem.size());
}

std::vector<std::vector<int>> GroupCameraRuns(const std::vector<CameraFile>& files, RunNaming naming) {
    std::vector<int> byClock(files.size());
    std::iota(byClock.begin(), byClock.end(), 0);
    std::stable_sort(byClock.begin(), byClock.end(), [&](int a, int b) {
        return files[static_cast<size_t>(a)].clock.startMs < files[static_cast<size_t>(b)].clock.startMs;
    });
    std::vector<CameraSign> signs;
    for (const CameraFile& file : files) signs.push_back(SignOf(file));
    const auto mayBeOneCamera = [&](int a, int b) {
        const CameraSign& sign = signs[static_cast<size_t>(a)];
        return sign == signs[static_cast<size_t>(b)] && (naming == RunNaming::SameKey || !sign.nameKey.isEmpty());
    };
    std::vector<std::vector<int>> runs;
    for (const int index : byClock) {
        const CameraFile& file = files[static_cast<size_t>(index)];
        std::optional<size_t> best;
        int64_t bestEnd = INT64_MIN;
        for (size_t r = 0; file.clock.IsKnown() && r < runs.size(); ++r) {
            const CameraFile& last = files[static_cast<size_t>(runs[r].back())];
            // The clock at the end: a file whose clock was set back ends that much earlier on it.
            const int64_t lastEnd = last.clock.AtMs(last.durationMs);
            if (!last.clock.IsKnown() || !mayBeOneCamera(runs[r].back(), index)) continue;
            if (lastEnd - kFollowOnSlackMs > file.clock.startMs || lastEnd <= bestEnd) continue;
            best = r;
            bestEnd = lastEnd;
        }
        if (best) runs[*best].push_back(index);
        else runs.push_back({index});
    }
    std::stable_sort(runs.begin(), runs.end(), [](const std::vector<int>& a, const std::vector<int>& b) {
        return *std::min_element(a.begin(), a.end()) < *std::min_element(b.begin(), b.end());
    });
    return runs;
}

std::vector<CameraFile> ReadCameraFiles(const QStringList& paths, const ReadStopped& stopped) {
    std::vector<CameraFile> files;
    for (const QString& path : paths) {
        if (stopped && stopped()) break;
        const MediaFacts facts = ReadMediaFacts(QFile::encodeName(path).constData());
        files.push_back({path, facts.clock, facts.durationMs, facts.width, facts.height});
    }
    return files;
}

namespace {

void AppendRuns(const std::vector<CameraFile>& files, RunNaming naming, std::vector<std::vector<CameraFile>>* cameras) {
    for (const std::vector<int>& run : GroupCameraRuns(files, naming)) {
        cameras->emplace_back();
        for (const int index : run) cameras->back().push_back(files[static_cast<size_t>(index)]);
    }
}

}  // namespace

std::vector<std::vector<CameraFile>> CamerasOf(const QStringList& paths, const ReadStopped& stopped) {
    QStringList files;
    QStringList folders;
    for (const QString& path : paths) (QFileInfo(path).isDir() ? folders : files) << path;
    std::vector<std::vector<CameraFile>> cameras;
    AppendRuns(ReadCameraFiles(files, stopped), RunNaming::StampedNamesOnly, &cameras);
    for (const QString& folder : folders) AppendRuns(ReadCameraFiles(CameraFilesInFolder(folder), stopped), RunNaming::SameKey, &cameras);
    return cameras;
}

QStringList CameraFilesInFolder(const QString& folder) {
    const QString prefix = WithTrailingSlash(folder);
    QStringList names = ScanPlaylistFolder(prefix, [](const QString& path) {
        return IsRecordFile(QFile::encodeName(path).constData());
    });
    std::sort(names.begin(), names.end());
    for (QString& name : names) name.prepend(prefix);
    return names;
}

std::vector<CameraFile> CameraRunBeside(const QString& path, const ReadStopped& stopped) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QString key = CameraNameKey(QFileInfo(absolute).fileName());
    QStringList candidates;
    for (const QString& candidate : CameraFilesInFolder(QFileInfo(absolute).absolutePath())) {
        if (QFileInfo(candidate).absoluteFilePath() == absolute || CameraNameKey(QFileInfo(candidate).fileName()) == key)
            candidates << candidate;
    }
    const std::vector<CameraFile> files = ReadCameraFiles(candidates, stopped);
    for (const std::vector<int>& run : GroupCameraRuns(files, RunNaming::SameKey)) {
        std::vector<CameraFile> camera;
        bool holdsFile = false;
        for (const int index : run) {
            camera.push_back(files[static_cast<size_t>(index)]);
            holdsFile = holdsFile || QFileInfo(camera.back().path).absoluteFilePath() == absolute;
        }
        if (holdsFile) return camera;
    }
    return {};
}
