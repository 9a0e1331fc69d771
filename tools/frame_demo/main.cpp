// Opens a frameless skinned window whose content shows owner-drawn push buttons in each look.

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <array>

#include "controls/button_ui.h"
#include "platform/qt/dialog_template.h"
#include "shell/black_window.h"

using namespace platform;

namespace {

// The demo's own templates: a frame the size of the player's main window, and its content pane.
UINT DemoFrameTemplate() {
    // Frame template 1 is a visible popup shown as an application window, 640 by 400 dialog units;
    // a repeated registration of the same id keeps the first template.
    return RegisterDialogTemplate(DialogTemplate{1, kPopupDialogStyle | WS_VISIBLE, WS_EX_APPWINDOW, 640, 400, {}});
}
// Content template 2 is a child of 600 by 340 dialog units.
UINT DemoPanelTemplate() { return RegisterDialogTemplate(ChildDialogTemplate(2, 600, 340)); }

// Both rows get the same colours for every state, so the shape argument is the only difference
// between them.
void Style(CButtonUI& button, int shape) {
    button.m_nStyle = shape;
    button.m_crNormalFill = 0xFFFFFFFF;
    button.m_crNormalBorder = 0xFFA9A9A9;
    button.m_crNormalText = 0xFF000000;
    button.m_crHoverFill = 0xFFFF7F50;
    button.m_crHoverBorder = 0xFFC0C0C0;
    button.m_crHoverText = 0xFF000000;
    button.m_crPressedFill = 0xFFFFE4E1;
    button.m_crPressedBorder = 0xFFF08080;
    button.m_crPressedText = 0xFF000000;
}

class Panel : public CDialogEx {
public:
    Panel() : CDialogEx(DemoPanelTemplate()) {}

    void Populate() {
        const char* const names[4] = {"Normal", "Hover", "Pressed", "Disabled"};
        for (int row = 0; row < 2; ++row) {
            for (int i = 0; i < 4; ++i) {
                CButtonUI& button = m_buttons[row * 4 + i];
                // Four 80 by 28 buttons per row, 96 apart; for example, row 1 column 2 spans
                // 216,68 to 296,96 and has id 106.
                const int x = 24 + i * 96, y = 24 + row * 44;
                button.Create(names[i], WS_VISIBLE, Rect{x, y, x + 80, y + 28}, this, 100 + row * 4 + i);
                Style(button, row == 0 ? CButtonUI::kStyleRounded : 0);
            }
            // Column 1 is forced into its hover look and column 3 is disabled, so each column
            // shows one state.
            m_buttons[row * 4 + 1].m_bHover = 1;
            m_buttons[row * 4 + 3].EnableWindow(FALSE);
        }
    }

    // Holds the "Pressed" buttons down the way a press of the left button does.
    void PressDemoButtons() {
        for (int row = 0; row < 2; ++row) {
            // A press at 5,5 in the button's own coordinates with no release after it, so the
            // button stays in its pressed look.
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(&m_buttons[row * 4 + 2], &press);
        }
    }

protected:
    void OnPaint(QPainter& dc) override { dc.fillRect(rect(), QColor(0, 22, 30)); }
    // Left empty so that Escape in the panel does not end it.
    void OnCancel() override {}

private:
    std::array<CButtonUI, 8> m_buttons;
};

class DemoFrame : public CBlackWindow {
public:
    DemoFrame() : CBlackWindow(DemoFrameTemplate()) {
        m_bShowIcon = m_bShowTitle = m_bShowMinButton = m_bShowMaxButton = m_bShowCloseButton = 1;
        m_bResizable = 1;
        m_bMovable = 1;
    }

protected:
    BOOL OnInitDialog() override {
        // Runs the base first, then creates, fills, places and shows the panel; the press goes
        // last, once the buttons exist and are visible.
        CBlackWindow::OnInitDialog();
        SetWindowText("Telvane");
        m_panel.Create(DemoPanelTemplate(), this);
        m_panel.Populate();
        PlacePanel();
        m_panel.ShowWindow(SW_SHOW);
        m_panel.PressDemoButtons();
        return TRUE;
    }

    void OnSize(UINT type, int width, int height) override {
        // Lets the base handle the new size first, then moves the panel to the content rectangle.
        CBlackWindow::OnSize(type, width, height);
        PlacePanel();
    }

private:
    void PlacePanel() {
        // Size notifications can come before the panel exists, because creation itself sends the
        // first size, so a panel without a window is skipped.
        if (m_panel.GetSafeHwnd()) m_panel.MoveWindow(m_rcContent, TRUE);
    }

    Panel m_panel;
};

}  // namespace

// Libraries below Qt keep caches for the life of the process; they are not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Makes relative paths resolve against the executable's folder; DoModal then runs until the
    // frame closes, and its result is not used.
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    DemoFrame frame;
    frame.DoModal();
    return 0;
}
