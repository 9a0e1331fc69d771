// The main panel's part in marking a clip of what plays and exporting it: one file's stretch, or
// the same stretch of recorded time from every camera of a grid.

#include "engine/clock_export_request.h"
#include "panels/path_rules.h"
#include "shell/activity_strip.h"
#include "shell/key_shortcuts.h"
#include "shell/key_texts.h"
#include "shell/main_dlg.h"
#include "shell/main_dlg_rules.h"

namespace {

QString MarkPositionText(int64_t ms) {
    return QStringLiteral("%1:%2:%3.%4")
        .arg(ms / 3'600'000)
        .arg(ms / 60'000 % 60, 2, 10, QChar('0'))
        .arg(ms / 1000 % 60, 2, 10, QChar('0'))
        .arg(ms % 1000 / 100);
}

std::vector<LineFile> FilesOverlapping(const std::vector<LineFile>& files, int64_t fromMs, int64_t toMs) {
    std::vector<LineFile> overlapping;
    for (const LineFile& file : files) {
        if (file.Overlaps(fromMs, toMs)) overlapping.push_back(file);
    }
    return overlapping;
}

}  // namespace

// The status bar says what was marked where, as the strip's mark is small.
void CMainDlg::SetClipMark(int which) {
    const CPlaybackView& shown = ShownPlayback();
    if (!shown.IsOpened()) return;
    const int64_t positionMs = shown.GetPosition();
    if (which == 0) m_marks.SetStart(positionMs);
    else m_marks.SetEnd(positionMs);
    if (m_pActivityStrip) m_pActivityStrip->SetMarks(m_marks);
    m_wndStatus.ShowNotice(KeyDescription(KeyAction::ClipMark, which) + QStringLiteral(": ") + MarkPositionText(positionMs));
}

// A stretch that lies in one file is cut from it by position, as the convert button hands a file
// on; one that spans several files (cameras side by side, or a camera's next file) is cut from each
// by the recorded time, so that every camera's copy covers the same moments.
void CMainDlg::ExportClip() {
    const CPlaybackView& shown = ShownPlayback();
    if (!shown.IsOpened()) return;
    const auto stretch = m_marks.Stretch(shown.GetDuration());
    const int64_t fromMs = stretch ? stretch->first : 0;
    const int64_t toMs = stretch ? stretch->second : shown.GetDuration();
    const std::vector<LineFile> files = FilesOverlapping(shown.FilesOnLine(), fromMs, std::max(toMs, fromMs + 1));
    if (files.size() == 1) {
        const LineFile& file = files.front();
        std::optional<std::pair<int64_t, int64_t>> inFile;
        if (stretch) inFile = {std::max<int64_t>(0, fromMs - file.offsetMs), std::min(toMs - file.offsetMs, file.durationMs)};
        StartConverter([&](const QString& converterPath, uint32_t languageId) {
            return main_panel::ConverterArguments(converterPath, languageId, file.path, inFile);
        });
        return;
    }
    // Only a full date places the stretch on every recorder's clock.
    const RecordedClock clock = shown.GetRecordedClock();
    if (files.empty() || clock.kind != ClockKind::DateTime) return;
    QStringList paths;
    for (const LineFile& file : files) paths << file.path;
    const ClockStretch stretchOnClock{clock.AtMs(fromMs), clock.AtMs(toMs)};
    StartConverter([&](const QString& converterPath, uint32_t) {
        return main_panel::ClockExportConverterArguments(converterPath, paths, stretchOnClock, QString());
    });
    // The converter works without a window: the status bar says it was asked, and where it writes.
    m_wndStatus.ShowNotice(KeyDescription(KeyAction::ExportClip, 0) + QStringLiteral(": ") + FolderOfPath(paths.front()));
}

void CMainDlg::ClearClipMarks() {
    m_marks.Clear();
    if (m_pActivityStrip) m_pActivityStrip->SetMarks(m_marks);
}
