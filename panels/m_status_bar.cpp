/*
 * Builds the status bar from a template holding one text control, places its two buttons and the
 * text by width, and switches the text between the file path with its speed mark and a timed
 * notice. SetFileName and SetSpeedLabel store the two parts and stop any notice that is showing.
 * ShowNotice writes straight to the control and starts a single-shot timer, whose timeout puts the
 * stored text back through ShowFileText.
 */
#include "panels/m_status_bar.h"

#include <QPainter>

#include "panels/bar_colour.h"
#include "panels/command_ids.h"
#include "panels/pane_texts.h"
#include "platform/qt/dialog_template.h"

using namespace platform;

namespace {

constexpr int kMinLayoutWidth = 561;
const QColor kTextColour(192, 192, 192);
// A notice stays for 4000 ms, 4 seconds.
constexpr int kNoticeMs = 4000;

// The bar and the placeholder of its text, which the bar's own text control takes over.
DialogTemplate StatusBarTemplate() {
    DialogTemplate bar = ChildDialogTemplate(IDD_STATUS_BAR, 309, 36);
    bar.controls.push_back(ControlTemplate{
        ControlKind::Static, IDC_STATUS_TEXT, QString(),
        WS_VISIBLE | WS_GROUP | SS_LEFTNOWORDWRAP | SS_CENTERIMAGE | SS_PATHELLIPSIS, QRect(13, 8, 191, 8)});
    return bar;
}

}  // namespace

std::optional<StatusBarLayout> ComputeStatusBarLayout(int width, int height) {
    // For a 600 by 40 client: full screen is (550,7)-(575,32), snapshot is (512,7)-(537,32), and
    // the text is (10,2)-(490,30). The buttons are 25 square, and the text ends 22 pixels before
    // the snapshot button.
    if (width < kMinLayoutWidth) return std::nullopt;
    return StatusBarLayout{Rect{width - 50, 7, width - 25, 32}, Rect{width - 88, 7, width - 63, 32},
                           Rect{10, 2, width - 110, height - 10}};
}

CMStatusBar::CMStatusBar() : CDialogEx(RegisterDialogTemplate(StatusBarTemplate())) {
    m_noticeTimer.setSingleShot(true);
    // The connection uses this as its context, so it ends when the bar is destroyed and a late
    // timeout cannot reach a dead object.
    QObject::connect(&m_noticeTimer, &QTimer::timeout, this, [this] { ShowFileText(); });
}

CMStatusBar::~CMStatusBar() { DestroyWindow(); }

void CMStatusBar::DoDataExchange() { DDX_Control(IDC_STATUS_TEXT, m_wndText); }

BOOL CMStatusBar::OnInitDialog() {
    CDialogEx::OnInitDialog();
    const QString fullScreenTip = PaneText(6);
    const QString snapshotTip = PaneText(7);
    WarnIfAnyTextMissing({fullScreenTip, snapshotTip});
    CreateButton(m_btnFullScreen, "images/fullscreen.png", m_rcFullScreen, ID_TOGGLE_FULL_SCREEN, fullScreenTip);
    CreateButton(m_btnSnapshot, "images/snapshot.png", m_rcSnapshot, ID_SNAPSHOT, snapshotTip);
    return TRUE;
}

void CMStatusBar::CreateButton(CMButton& button, const char* image, const Rect& rect, UINT id, const QString& tip) {
    if (!button.Create(IDD_MBUTTON, this) || !button.GetSafeHwnd()) return;
    button.SetImage(QString::fromLatin1(image));
    button.MoveWindow(rect, TRUE);
    button.m_nID = static_cast<int>(id);
    button.SetTipText(tip);
    button.ShowWindow(SW_SHOW);
}

void CMStatusBar::OnSize(UINT type, int width, int height) {
    CDialogEx::OnSize(type, width, height);
    const std::optional<StatusBarLayout> layout = ComputeStatusBarLayout(width, height);
    if (!layout) return;
    m_rcFullScreen = layout->fullScreen;
    m_rcSnapshot = layout->snapshot;
    m_rcText = layout->text;
    if (m_btnFullScreen.GetSafeHwnd()) m_btnFullScreen.MoveWindow(m_rcFullScreen, TRUE);
    if (m_btnSnapshot.GetSafeHwnd()) m_btnSnapshot.MoveWindow(m_rcSnapshot, TRUE);
    if (m_wndText.GetSafeHwnd()) m_wndText.MoveWindow(m_rcText, TRUE);
}

void CMStatusBar::OnPaint(QPainter& dc) { dc.fillRect(rect(), kBarColour); }

void CMStatusBar::OnCtlColor(CWnd* control, CtlColors& colors) {
    CDialogEx::OnCtlColor(control, colors);
    // Only the text control gets the bar's colours; any other control keeps the base handler's
    // choice.
    if (!control || control->GetDlgCtrlID() != IDC_STATUS_TEXT) return;
    colors.background = kBarColour;
    colors.text = kTextColour;
    colors.transparent = true;
}

void CMStatusBar::SetFileName(const QString& text) {
    m_noticeTimer.stop();
    m_strText = text;
    // The bare text is shown without the mark, though m_strSpeedMark keeps it for the next
    // SetSpeedLabel or the end of a notice.
    m_wndText.SetWindowText(m_strText);
}

void CMStatusBar::SetSpeedLabel(const QString& mark) {
    m_noticeTimer.stop();
    m_strSpeedMark = mark;
    ShowFileText();
}

void CMStatusBar::ShowNotice(const QString& text) {
    m_wndText.SetWindowText(text);
    // A second notice before the first ends replaces its text and restarts the full 4 seconds.
    m_noticeTimer.start(kNoticeMs);
}

void CMStatusBar::ShowFileText() {
    m_wndText.SetWindowText(m_strSpeedMark + m_strText);
}
