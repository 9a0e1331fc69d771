// The main panel's part in showing the recorder's clock and going to a moment of it, on whatever
// plays: one file, or a grid on its line.

#include "shell/activity_strip.h"
#include "shell/clock_view.h"
#include "shell/clock_zone_setting.h"
#include "shell/full_screen_bar.h"
#include "shell/go_to_dlg.h"
#include "shell/main_dlg.h"
#include "shell/region_search_view.h"

namespace {

QStringList PathsOf(const std::vector<LineFile>& files) {
    QStringList paths;
    for (const LineFile& file : files) paths << file.path;
    return paths;
}

}  // namespace

void CMainDlg::CreateClockView() {
    m_pClockView = std::make_unique<CClockView>(m_wndStatus, m_wndPlay, [this] { return &ShownPlayback(); });
    m_pActivityStrip =
        std::make_unique<CActivityStrip>(m_wndCtrl, m_wndCtrl.m_sliderSeek, [this] { return StripContentNow(); });
    m_pFullScreenBar = std::make_unique<CFullScreenBar>(m_wndPlay, [this] { return &ShownPlayback(); },
                                                        [this] { return m_marks; });
}

StripContent CMainDlg::StripContentNow() const {
    StripContent content = StripContentOf(&ShownPlayback());
    if (m_pRegionSearch) content.region = m_pRegionSearch->Found();
    return content;
}

void CMainDlg::JumpToActivity(int direction) {
    CPlaybackView& shown = ShownPlayback();
    if (!shown.IsOpened() || !m_pActivityStrip) return;
    // While a region search is shown its finds are the stretches jumped between.
    ActivityTimeline timeline;
    if (m_pRegionSearch && m_pRegionSearch->IsShown())
        timeline.spans = m_pRegionSearch->Found().spans;
    else
        timeline = shown.GetTimeline();
    const int64_t positionMs = shown.GetPosition();
    const std::optional<int64_t> targetMs =
        direction > 0 ? NextActivityStart(timeline, positionMs) : PreviousActivityStart(timeline, positionMs);
    if (targetMs) shown.SeekTo(*targetMs);
}

void CMainDlg::ToggleClockZone() {
    SetShownClockZone(ShownClockZone() == ClockZone::Utc ? ClockZone::Local : ClockZone::Utc);
    if (m_pClockView) m_pClockView->Refresh();
}

void CMainDlg::ToggleClockOverlay() {
    if (m_pClockView) m_pClockView->ToggleOverlay();
}

// What plays may change while the dialog is open (a file ends, a grid closes): it is asked again
// after, and the moment goes only to what it was chosen on.
void CMainDlg::ShowGoTo() {
    const CPlaybackView* before = &ShownPlayback();
    if (!before->IsOpened()) return;
    const QStringList files = PathsOf(before->FilesOnLine());
    CGoToDlg dialog(window(), before->GetRecordedClock(), before->GetPosition(), before->GetDuration());
    if (dialog.exec() != QDialog::Accepted) return;
    CPlaybackView& after = ShownPlayback();
    if (&after != before || !after.IsOpened() || PathsOf(after.FilesOnLine()) != files) return;
    // Paused, the picture at the target is shown and held, as a click on the slider does.
    after.SeekTo(dialog.TargetMs());
}
