// The main panel's part in showing the recorder's clock and going to a moment of it.

#include "shell/activity_strip.h"
#include "shell/clock_view.h"
#include "shell/clock_zone_setting.h"
#include "shell/full_screen_bar.h"
#include "shell/go_to_dlg.h"
#include "shell/grid_controller.h"
#include "shell/main_dlg.h"

void CMainDlg::CreateClockView() {
    m_pClockView = std::make_unique<CClockView>(m_wndStatus, m_wndPlay, [this] { return m_pPlayer.get(); });
    m_pActivityStrip =
        std::make_unique<CActivityStrip>(m_wndCtrl, m_wndCtrl.m_sliderSeek, [this] { return StripContentNow(); });
    m_pFullScreenBar = std::make_unique<CFullScreenBar>(m_wndPlay, [this] { return m_pPlayer.get(); },
                                                        [this] { return m_marks; });
}

// The grid's selected camera on the grid's line while a grid plays, else the session's file.
StripContent CMainDlg::StripContentNow() const {
    if (!IsGridShown()) return SessionStripContent(m_pPlayer.get());
    return {true, m_pGrid->SelectedTimeline(), m_pGrid->GetDuration(), m_pGrid->StartClock()};
}

// In the grid, on the selected camera's timeline.
void CMainDlg::JumpToActivity(int direction) {
    const auto target = [direction](const ActivityTimeline& timeline, int64_t positionMs) {
        return direction > 0 ? NextActivityStart(timeline, positionMs) : PreviousActivityStart(timeline, positionMs);
    };
    if (IsGridShown()) {
        if (const std::optional<int64_t> ms = target(m_pGrid->SelectedTimeline(), m_pGrid->GetPosition())) m_pGrid->SeekTo(*ms);
        return;
    }
    if (!m_pPlayer || !m_pPlayer->IsOpened() || !m_pActivityStrip) return;
    if (const std::optional<int64_t> ms = target(m_pPlayer->GetActivity(), ShownPositionMs())) SeekOrRetry(*ms);
}

void CMainDlg::ToggleClockZone() {
    SetShownClockZone(ShownClockZone() == ClockZone::Utc ? ClockZone::Local : ClockZone::Utc);
    if (m_pClockView) m_pClockView->Refresh();
}

void CMainDlg::ToggleClockOverlay() {
    if (m_pClockView) m_pClockView->ToggleOverlay();
}

// The session may be replaced while the dialog is open (a file ends): it is asked again after.
// In the grid, the moment is on the grid's clock and every tile goes there.
void CMainDlg::ShowGoTo() {
    if (IsGridShown()) {
        CGoToDlg dialog(window(), m_pGrid->StartClock(), m_pGrid->GetPosition(), m_pGrid->GetDuration());
        if (dialog.exec() == QDialog::Accepted && IsGridShown()) m_pGrid->SeekTo(dialog.TargetMs());
        return;
    }
    if (!m_pPlayer || !m_pPlayer->IsOpened()) return;
    CGoToDlg dialog(window(), m_pPlayer->GetRecordedClock(), ShownPositionMs(), m_pPlayer->GetDuration());
    if (dialog.exec() != QDialog::Accepted) return;
    // Paused, the picture at the target is shown and held, as a click on the slider does.
    if (m_pPlayer && m_pPlayer->IsOpened()) SeekOrRetry(dialog.TargetMs());
}
