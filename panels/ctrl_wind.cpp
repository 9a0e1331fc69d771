/*
 * Builds and runs the control bar. OnInitDialog looks up the tooltip texts by language entry,
 * makes nine image buttons from one static table, then the two sliders and the two time labels,
 * and starts the time label thread. OnSize recomputes all thirteen rectangles through
 * ComputeCtrlBarLayout, stores them and moves each control that has a window. PreTranslateMessage
 * hands the bar's own command ids to the parent. The thread is stopped with a bounded wait in
 * OnDestroy and joined again in the destructor.
 */
#include "panels/ctrl_wind.h"

#include <QHash>
#include <QPainter>
#include <mutex>

#include "panels/bar_colour.h"
#include "panels/command_ids.h"
#include "panels/pane_texts.h"
#include "platform/qt/dialog_template.h"
#include "platform/qt/posted_window_calls.h"

using namespace platform;

namespace {

// The pause between label updates; setting m_timeStop ends it early.
constexpr uint32_t kTimeLabelPeriodMs = 500;
// How long OnDestroy waits for the thread; the destructor's Join waits again afterwards.
constexpr uint32_t kTimeThreadJoinMs = 5000;
// Top of the volume slider's range (65 535); the slider starts at 0.
constexpr uint32_t kVolumeMax = 0xFFFF;

}  // namespace

// One image button of the bar: where it goes, what it posts, its pictures and tooltip entries.
// A null second picture makes a one-strip button.
struct CCtrlWind::ButtonSetup {
    // Pointers to members, so the one static table in OnInitDialog serves whichever instance runs
    // it.
    CMButton CCtrlWind::*button;
    Rect CCtrlWind::*rect;
    UINT id;
    const char* image;
    const char* image2;
    int tip;
    int tip2;
};

// The left group is chained from the left edge and the right group from the right edge. For a
// client of {0, 0, 800, …}: stop {34,44,57,67}, slow {73,…,96}, play/pause {112,30,162,80}, fast
// {178,…,201}, frame {217,…,240}, volume {290,42,317,69}, volume slider {317,41,417,72}; playlist
// {750,40,775,65}, open {710,…,731}, convert {666,…,691}.
std::optional<CtrlBarLayout> ComputeCtrlBarLayout(const Rect& client) {
    const int L = client.left, T = client.top, R = client.right;
    if (R - L < kCtrlBarMinLayoutWidth) return std::nullopt;
    CtrlBarLayout l;
    l.stop = Rect{L + 34, T + 44, L + 57, T + 67};
    l.slow = Rect{l.stop.right + 16, T + 44, l.stop.right + 39, T + 67};
    l.playPause = Rect{l.slow.right + 16, T + 30, l.slow.right + 66, T + 80};
    l.fast = Rect{l.playPause.right + 16, T + 44, l.playPause.right + 39, T + 67};
    l.frame = Rect{l.fast.right + 16, T + 44, l.fast.right + 39, T + 67};
    l.volume = Rect{l.frame.right + 50, T + 42, l.frame.right + 77, T + 69};
    l.playlist = Rect{R - 50, T + 40, R - 25, T + 65};
    l.open = Rect{l.playlist.left - 40, T + 40, l.playlist.left - 19, T + 65};
    l.convert = Rect{l.open.left - 44, T + 40, l.open.left - 19, T + 65};
    l.seek = Rect{L + 3, T + 3, R - 3, T + 23};
    l.volumeSlider = Rect{l.volume.right, l.volume.top - 1, l.volume.right + 100, l.volume.top + 30};
    l.position = Rect{L + 10, l.seek.bottom + 1, L + 110, l.seek.bottom + 18};
    l.duration = Rect{R - 102, T + 24, R - 10, T + 41};
    return l;
}

QString TimeLabelText(uint32_t milliseconds) {
    // Unsigned: a file of more than 24 days still shows its length, not a negative one.
    const uint32_t seconds = milliseconds / 1000;
    // Worked example: 65 000 ms gives 65 s and "1 : 5"; the largest value, 4 294 967 295 ms, gives
    // "71582 : 47".
    return QStringLiteral("%1 : %2").arg(seconds / 60).arg(seconds % 60);
}

bool IsCtrlBarCommand(WParam wParam) {
    // The whole wParam is compared, so a command carrying anything beyond the id in its upper bits
    // is not relayed.
    return wParam >= kFirstControlBarCommand && wParam <= kLastControlBarCommand;
}

CCtrlWind::CCtrlWind() : CDialogEx(RegisterDialogTemplate(ChildDialogTemplate(IDD_CTRL_WIND, 281, 78))) {}

CCtrlWind::~CCtrlWind() {
    DestroyWindow();
    // OnDestroy waits a bounded time; the thread reads the position slider, so it must be over
    // before any member goes.
    m_hTimeThread.Join();
}

BOOL CCtrlWind::OnInitDialog() {
    CDialogEx::OnInitDialog();
    // tips[entry] inserts each looked-up text; tips.value(0) later yields an empty string for
    // one-strip buttons.
    QHash<int, QString> tips;  // by language entry; entry 0 (no second tooltip) stays empty
    QStringList needed;
    for (int entry : {8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 33})
        needed.push_back(tips[entry] = PaneText(entry));
    WarnIfAnyTextMissing(needed);

    static const ButtonSetup kButtons[] = {
        {&CCtrlWind::m_btnPlay, &CCtrlWind::m_rcPlayPause, ID_PLAY_PAUSE, "images/play.png", "images/puse.png", 8, 9},
        {&CCtrlWind::m_btnFrame, &CCtrlWind::m_rcFrame, ID_FRAME_STEP, "images/frame.png", nullptr, 10, 0},
        {&CCtrlWind::m_btnStop, &CCtrlWind::m_rcStop, ID_STOP, "images/stop.png", nullptr, 11, 0},
        {&CCtrlWind::m_btnSlow, &CCtrlWind::m_rcSlow, ID_SLOWER, "images/slow.png", nullptr, 12, 0},
        {&CCtrlWind::m_btnFast, &CCtrlWind::m_rcFast, ID_FASTER, "images/speed.png", nullptr, 13, 0},
        {&CCtrlWind::m_btnVolume, &CCtrlWind::m_rcVolume, ID_MUTE, "images/volopen.png", "images/volclose.png", 14,
         15},
        {&CCtrlWind::m_btnPlaylist, &CCtrlWind::m_rcPlaylist, ID_TOGGLE_PLAYLIST, "images/hide.png", "images/show.png",
         16, 17},
        {&CCtrlWind::m_btnOpen, &CCtrlWind::m_rcOpen, ID_OPEN_FILE, "images/open.png", nullptr, 18, 0},
        {&CCtrlWind::m_btnConvert, &CCtrlWind::m_rcConvert, ID_CONVERT, "images/convert.png", nullptr, 33, 0},
    };
    for (const ButtonSetup& setup : kButtons) CreateButton(setup, tips.value(setup.tip), tips.value(setup.tip2));
    CreateSliders();
    CreateLabels();
    StartTimeLabelThread();
    return TRUE;
}

void CCtrlWind::CreateButton(const ButtonSetup& setup, const QString& tip, const QString& tip2) {
    CMButton& button = this->*setup.button;
    // A button whose Create fails is left without a window; OnSize and SetPlayState check
    // GetSafeHwnd before touching it.
    if (!button.Create(IDD_MBUTTON, this) || !button.GetSafeHwnd()) return;
    const bool twoImages = setup.image2 != nullptr;
    // The two-strip flag is set before the pictures are given, and the second SetImage follows the
    // first, so strip 0 is the first picture (play, for the play button).
    if (twoImages) button.m_bTwoImages = 1;
    button.SetImage(QString::fromLatin1(setup.image));
    if (twoImages) button.SetImage(QString::fromLatin1(setup.image2));
    button.MoveWindow(this->*setup.rect, TRUE);
    button.ShowWindow(SW_SHOW);
    // The id the button posts as WM_COMMAND, which PreTranslateMessage then relays.
    button.m_nID = static_cast<int>(setup.id);
    button.SetTipText(tip);
    // The second tooltip goes in only for two-strip buttons; SetPlayState switches between the
    // two.
    if (twoImages) button.SetTipText(tip2);
}

void CCtrlWind::CreateSliders() {
    if (m_sliderSeek.Create(IDD_MPROGRESS, this) && m_sliderSeek.GetSafeHwnd()) {
        m_sliderSeek.MoveWindow(m_rcSeek, TRUE);
        m_sliderSeek.ShowWindow(SW_SHOW);
        m_sliderSeek.m_nID = static_cast<int>(ID_SEEK);
        m_sliderSeek.m_nMargin = 8;
        m_sliderSeek.m_nTipMode = 1;
    }
    if (m_sliderVolume.Create(IDD_MPROGRESS, this) && m_sliderVolume.GetSafeHwnd()) {
        m_sliderVolume.MoveWindow(m_rcVolumeSlider, TRUE);
        m_sliderVolume.ShowWindow(SW_SHOW);
        m_sliderVolume.m_nID = static_cast<int>(ID_VOLUME);
        m_sliderVolume.m_nMargin = 6;
        m_sliderVolume.m_nMax = kVolumeMax;
        m_sliderVolume.SetPos(0);
        m_sliderVolume.m_nTipMode = 2;
    }
}

void CCtrlWind::CreateLabels() {
    const struct {
        CMStatic& label;
        const Rect& rect;
        int align;
    } labels[] = {{m_lblPosition, m_rcPosition, 1}, {m_lblDuration, m_rcDuration, 2}};
    for (const auto& entry : labels) {
        // A label that cannot be created is skipped; its handle stays null, which the time label
        // thread is handed as is.
        if (!entry.label.Create(IDD_MSTATIC, this) || !entry.label.GetSafeHwnd()) continue;
        entry.label.MoveWindow(entry.rect, TRUE);
        entry.label.m_nAlign = entry.align;
        // Shown from the start, not from the time label thread's first post a moment later.
        entry.label.SetWindowText(TimeLabelText(0));
        entry.label.ShowWindow(SW_SHOW);
    }
}

void CCtrlWind::OnSize(UINT type, int width, int height) {
    CDialogEx::OnSize(type, width, height);
    Rect client;
    GetClientRect(&client);
    const std::optional<CtrlBarLayout> layout = ComputeCtrlBarLayout(client);
    // Narrower than kCtrlBarMinLayoutWidth: stored rectangles and control places are all kept.
    if (!layout) return;
    const struct {
        Rect& rect;
        const Rect& computed;
        CWnd& control;
    } placements[] = {
        {m_rcStop, layout->stop, m_btnStop},
        {m_rcSlow, layout->slow, m_btnSlow},
        {m_rcPlayPause, layout->playPause, m_btnPlay},
        {m_rcFast, layout->fast, m_btnFast},
        {m_rcFrame, layout->frame, m_btnFrame},
        {m_rcVolume, layout->volume, m_btnVolume},
        {m_rcPlaylist, layout->playlist, m_btnPlaylist},
        {m_rcOpen, layout->open, m_btnOpen},
        {m_rcConvert, layout->convert, m_btnConvert},
        {m_rcSeek, layout->seek, m_sliderSeek},
        {m_rcVolumeSlider, layout->volumeSlider, m_sliderVolume},
        {m_rcPosition, layout->position, m_lblPosition},
        {m_rcDuration, layout->duration, m_lblDuration},
    };
    for (const auto& placement : placements) {
        // The rectangle is stored even for a control without a window, so the stored layout always
        // matches the last accepted size.
        placement.rect = placement.computed;
        if (placement.control.GetSafeHwnd()) placement.control.MoveWindow(placement.rect, TRUE);
    }
}

void CCtrlWind::OnPaint(QPainter& dc) { dc.fillRect(rect(), kBarColour); }

void CCtrlWind::OnDestroy() {
    CDialogEx::OnDestroy();
    // The base handler runs first; the thread only reaches the labels through posted calls on
    // their handles, so it may still be running here.
    StopTimeLabelThread(kTimeThreadJoinMs);
}

BOOL CCtrlWind::PreTranslateMessage(Message& message) {
    if (message.message == WM_COMMAND && IsCtrlBarCommand(message.wParam)) {
        // Posted rather than sent, so the main panel acts after this message has been handled.
        if (CWnd* parent = GetParent()) parent->PostMessage(WM_COMMAND, message.wParam, 0);
        message.wParam = 0;  // the bar itself must not act on it (1 and 2 are also OK and Cancel)
    }
    return CDialogEx::PreTranslateMessage(message);
}

void CCtrlWind::SetPlayState(BOOL play) {
    // A one-strip play button has no pause look; nothing changes.
    if (!m_btnPlay.m_bTwoImages) return;
    m_btnPlay.m_nImage = play ? 0 : 1;
    m_btnPlay.m_ToolTip.UpdateTipText(play ? m_btnPlay.m_strTip : m_btnPlay.m_strTip2, &m_btnPlay);
    if (m_btnPlay.GetSafeHwnd()) m_btnPlay.RedrawWindow(nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

uint32_t CCtrlWind::GetVolume() { return m_sliderVolume.GetPos(); }
uint32_t CCtrlWind::TakeVolume() { return m_sliderVolume.TakePos(); }

BOOL CCtrlWind::SetVolume(uint32_t volume) { return m_sliderVolume.SetPos(volume); }

void CCtrlWind::StartTimeLabelThread() {
    // Handles are taken on the user-interface thread before the thread starts; a label whose
    // Create failed yields a null handle.
    const WindowHandle position = m_lblPosition.GetSafeHwnd();
    const WindowHandle duration = m_lblDuration.GetSafeHwnd();
    m_hTimeThread.Start([this, position, duration] { TimeLabelThread(position, duration); });
}

void CCtrlWind::StopTimeLabelThread(uint32_t timeoutMs) {
    // The flag is cleared before the event is set, so the woken thread sees 0 and leaves its loop
    // instead of updating once more.
    m_bTimeRun = 0;
    m_timeStop.Set();
    m_hTimeThread.Join(timeoutMs);
}

void CCtrlWind::TimeLabelThread(WindowHandle position, WindowHandle duration) {
    while (m_bTimeRun == 1) {
        // Updating before the first wait refreshes the labels as soon as the thread starts.
        UpdateTimeLabels(position, duration);
        m_timeStop.Wait(kTimeLabelPeriodMs);
    }
}

void CCtrlWind::UpdateTimeLabels(WindowHandle position, WindowHandle duration) {
    uint32_t durationMs = 0;
    // While the slider has no range, the duration stays 0 and reads "0 : 0".
    if (m_sliderSeek.m_nMax != 0) {
        std::lock_guard lock(m_sliderSeek.m_csPos);
        durationMs = m_sliderSeek.m_nMax;
    }
    uint32_t positionMs = 0;
    {
        // Position and range are read under two separate lock holds.
        std::lock_guard lock(m_sliderSeek.m_csPos);
        positionMs = m_sliderSeek.m_nPos;
    }
    // Texts and redraws are posted because this runs off the user-interface thread; a post to a
    // destroyed label's handle is dropped.
    PostWindowText(position, TimeLabelText(positionMs));
    PostWindowText(duration, TimeLabelText(durationMs));
    PostInvalidate(position, TRUE);
    PostInvalidate(duration, TRUE);
}
