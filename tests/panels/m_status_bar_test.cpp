// The status bar: the speed mark before the file text, its layout, the long-path ellipsis and the
// colours of its text, and the commands its buttons send up.

#include <gtest/gtest.h>

#include "panels/command_ids.h"
#include "panels/m_status_bar.h"
#include "panels/pane_texts.h"
#include "panes_test_support.h"

using namespace platform;
using panes_test::CommandRecorder;
using panes_test::PumpFor;
using panes_test::PumpUntil;

namespace {

// There is no layout at 560 pixels wide or less. At 561, the full-screen button spans 561-50 to
// 561-25 = 511..536 and the snapshot button spans 561-88 to 561-63 = 473..498. The text ends at
// 451, 22 pixels before the snapshot button. On a height of 38, the buttons run from y 7 to 32.
TEST(StatusBarLayout, ButtonsAt88And50FromTheRightOnceWiderThan560) {
    EXPECT_FALSE(ComputeStatusBarLayout(560, 38).has_value());
    const StatusBarLayout at561 = *ComputeStatusBarLayout(561, 38);
    EXPECT_EQ(at561.snapshot, (Rect{473, 7, 498, 32}));
    EXPECT_EQ(at561.fullScreen, (Rect{511, 7, 536, 32}));
    EXPECT_EQ(at561.text, (Rect{10, 2, 451, 28}));
}

class StatusBar : public ::testing::Test {
protected:
    // Created inside the recording panel and 714 wide. So full screen sits at 714-50 = 664,
    // snapshot at 714-88 = 626, and the text ends at 626-22 = 604.
    void SetUp() override {
        ASSERT_TRUE(bar.Create(IDD_STATUS_BAR, &panel));
        bar.MoveWindow(Rect{0, 0, 714, 38}, TRUE);
        bar.ShowWindow(SW_SHOW);
        panel.ShowWindow(SW_SHOW);
    }

    CommandRecorder panel;
    CMStatusBar bar;
};

// A file name set after a speed replaces the shown text with the name alone. The next speed is
// then put before the name, and an empty speed shows the name alone again.
TEST_F(StatusBar, TheLastOfFileNameAndSpeedDecidesWhatShows) {
    bar.SetSpeedLabel("X0.5    ");
    EXPECT_EQ(bar.m_wndText.GetWindowText(), "X0.5    ");
    bar.SetFileName("/rec/a.avi");
    EXPECT_EQ(bar.m_wndText.GetWindowText(), "/rec/a.avi");  // the mark goes until the next speed
    bar.SetSpeedLabel("X0.25     ");
    EXPECT_EQ(bar.m_wndText.GetWindowText(), "X0.25     /rec/a.avi");
    bar.SetSpeedLabel(QString());
    EXPECT_EQ(bar.m_wndText.GetWindowText(), "/rec/a.avi");
}

// After the bar shrinks to 560, no layout exists, so the children and the saved full-screen
// rectangle keep their 714-wide places.
TEST_F(StatusBar, ChildrenFollowTheWidthAndStayBelow561) {
    auto place = [](const CWnd& w) { return Rect{w.x(), w.y(), w.x() + w.width(), w.y() + w.height()}; };
    EXPECT_EQ(place(bar.m_btnFullScreen), (Rect{664, 7, 689, 32}));
    EXPECT_EQ(place(bar.m_btnSnapshot), (Rect{626, 7, 651, 32}));
    EXPECT_EQ(place(bar.m_wndText), (Rect{10, 2, 604, 28}));
    bar.MoveWindow(Rect{0, 0, 560, 38}, TRUE);
    EXPECT_EQ(place(bar.m_btnFullScreen), (Rect{664, 7, 689, 32}));
    EXPECT_EQ(bar.m_rcFullScreen, (Rect{664, 7, 689, 32}));
}

// At 600 pixels the path cannot fit, so its middle is replaced by an ellipsis (U+2026) while the
// leading folder and the file name stay.
TEST_F(StatusBar, ALongPathKeepsItsBeginningAndItsFileName) {
    const QString path = QStringLiteral("/media/recorder/exports/site-north/building-a/floor-3/"
                                        "camera-12/2026-12-10/evening/clip-0042.avi");
    bar.MoveWindow(Rect{0, 0, 600, 38}, TRUE);
    bar.SetFileName(path);
    const QString shown = bar.m_wndText.DisplayText(bar.m_wndText.width());
    EXPECT_NE(shown, path);
    EXPECT_TRUE(shown.startsWith("/media")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("/clip-0042.avi")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_EQ(bar.m_wndText.DisplayText(10000), path);  // a path that fits is shown whole
}

// Only the path text is drawn transparently in silver on the panel colour. The snapshot button's
// colours do not set transparent.
TEST_F(StatusBar, PathIsSilverOnThePanelColourAndButtonsHaveTheirTips) {
    CtlColors colors;
    bar.OnCtlColor(&bar.m_wndText, colors);
    EXPECT_EQ(colors.text, QColor(192, 192, 192));
    EXPECT_EQ(colors.background, QColor(0, 22, 30));
    EXPECT_TRUE(colors.transparent);
    CtlColors other;
    bar.OnCtlColor(&bar.m_btnSnapshot, other);
    EXPECT_FALSE(other.transparent);

    EXPECT_EQ(bar.m_btnFullScreen.m_strTip, PaneText(6));
    EXPECT_EQ(bar.m_btnSnapshot.m_strTip, PaneText(7));
}

// walked records ids in the order they pass up, so snapshot must come before full screen. PumpFor
// lets any extra command arrive before the exact comparison.
TEST_F(StatusBar, ButtonsSendTheirIdsUpToTheMainPanel) {
    panes_test::Press(bar.m_btnSnapshot, QPoint(3, 3));
    panes_test::Press(bar.m_btnFullScreen, QPoint(3, 3));
    ASSERT_TRUE(PumpUntil([&] { return panel.walked.size() >= 2; }));
    PumpFor(20);
    EXPECT_EQ(panel.walked, (std::vector<WParam>{ID_SNAPSHOT, ID_TOGGLE_FULL_SCREEN}));
}

// Escape is pressed straight on the bar, and the bar must stay visible afterwards.
TEST_F(StatusBar, EscapeDoesNotCloseIt) {
    panes_test::KeyPress(bar, Qt::Key_Escape);
    PumpFor(10);
    EXPECT_TRUE(bar.IsWindowVisible());
}

}  // namespace
