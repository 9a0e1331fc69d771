// Base window behaviour the panes rely on: size notifications, full-screen style changes that keep
// the window in its family, and tooltips.

#include <QToolTip>
#include <gtest/gtest.h>
#include <vector>

#include "platform/qt/dialog.h"
#include "platform/qt/dialog_template.h"
#include "platform/qt/static.h"
#include "platform/qt/tooltip.h"
#include "tests/qt_support/test_dialog_templates.h"
#include "window_test_support.h"

using namespace platform;
using window_test::PumpUntil;

namespace {

// Records the width and height of every size notification, counts commands and claims each one
// handled by returning TRUE.
class SizeLog : public CDialogEx {
public:
    explicit SizeLog(UINT templateId) : CDialogEx(templateId) {}
    std::vector<QSize> sizes;
    int commands = 0;

protected:
    void OnSize(UINT, int width, int height) override { sizes.emplace_back(width, height); }
    BOOL OnCommand(WParam, LParam) override {
        ++commands;
        return TRUE;
    }
};

// Counts the WM_COMMAND messages offered to its pre-translation, which shows whether a child's
// posted message still walks through it.
class HubLog : public CDialogEx {
public:
    HubLog() : CDialogEx(qt_test::HostTemplate()) {}
    int seen = 0;
    BOOL PreTranslateMessage(Message& message) override {
        if (message.message == WM_COMMAND) ++seen;
        return CDialogEx::PreTranslateMessage(message);
    }
};

TEST(BaseWindow, CreationSendsTheFirstSizeAndMovesSendMore) {
    SizeLog pane(qt_test::PathLineTemplate());
    HubLog parent;
    ASSERT_TRUE(parent.Create(qt_test::HostTemplate(), nullptr));
    ASSERT_TRUE(pane.Create(qt_test::PathLineTemplate(), &parent));
    ASSERT_EQ(pane.sizes.size(), 1u);
    // Create sends the first size from the template's dialog units converted to pixels; for
    // example, 36 vertical units come to 59 pixels, as the font test below shows.
    EXPECT_EQ(pane.sizes[0], QSize(DialogUnitsToPixelsX(309), DialogUnitsToPixelsY(36)));
    pane.MoveWindow(0, 0, 300, 38);
    pane.MoveWindow(5, 5, 300, 38);  // a move without a new size sends nothing
    EXPECT_EQ(pane.sizes.back(), QSize(300, 38));
    EXPECT_EQ(pane.sizes.size(), 2u);
}

// A dialog keeps the template it found for its whole life, so neither a second registration of
// its id nor the registrations of other ids may change or move it.
TEST(BaseWindow, FirstTemplateOfAnIdStandsWhereItWasFound) {
    constexpr UINT kId = 9500;
    ASSERT_EQ(FindDialogTemplate(kId), nullptr);
    EXPECT_EQ(RegisterDialogTemplate(ChildDialogTemplate(kId, 50, 30)), kId);
    const DialogTemplate* found = FindDialogTemplate(kId);
    ASSERT_NE(found, nullptr);

    // The second registration uses a new size of 80 by 40 units, and the checks of 50 and 30 below
    // show it is ignored.
    RegisterDialogTemplate(ChildDialogTemplate(kId, 80, 40));
    for (UINT other = kId + 1; other <= kId + 64; ++other) RegisterDialogTemplate(ChildDialogTemplate(other, 1, 1));
    EXPECT_EQ(FindDialogTemplate(kId), found);
    EXPECT_EQ(found->widthUnits, 50);
    EXPECT_EQ(found->heightUnits, 30);
}

TEST(BaseWindow, DialogUnitsFollowTheDialogFont) {
    // These pairs work out to about 1.5 pixels per horizontal unit and about 1.63 per vertical
    // unit at the dialog font: 605 to 908, 371 to 603 and 36 to 59.
    EXPECT_EQ(DialogUnitsToPixelsX(605), 908);
    EXPECT_EQ(DialogUnitsToPixelsY(371), 603);
    EXPECT_EQ(DialogUnitsToPixelsY(36), 59);
}

TEST(BaseWindow, ChildTurnedPopupStaysInItsParentsFamily) {
    HubLog parent;
    SizeLog pane(qt_test::PaneTemplate());
    ASSERT_TRUE(parent.Create(qt_test::HostTemplate(), nullptr));
    ASSERT_TRUE(pane.Create(qt_test::PaneTemplate(), &parent));
    pane.MoveWindow(10, 20, 200, 100);
    pane.ShowWindow(SW_SHOW);

    // Turned into a popup, the pane becomes a top-level window yet keeps the parent, and its
    // posted command still passes the parent's pre-translation once before the pane acts.
    pane.ModifyStyle(WS_CHILD, WS_POPUP);
    EXPECT_TRUE(pane.isWindow());
    EXPECT_EQ(pane.GetParent(), &parent);
    pane.PostMessage(WM_COMMAND, 49, 0);
    ASSERT_TRUE(PumpUntil([&] { return pane.commands == 1; }));
    EXPECT_EQ(parent.seen, 1);

    // Back as a child it stops being a top-level window and sits again inside the parent widget.
    pane.ModifyStyle(WS_POPUP, WS_CHILD);
    EXPECT_FALSE(pane.isWindow());
    EXPECT_EQ(pane.parentWidget(), &parent);
}

TEST(BaseWindow, StaticControlOfTheTemplateShortensPathsInTheMiddle) {
    CDialogEx bar(qt_test::PathLineTemplate());
    ASSERT_TRUE(bar.Create(qt_test::PathLineTemplate(), nullptr));
    auto* text = dynamic_cast<CStatic*>(bar.GetDlgItem(qt_test::kPathLineTextId));
    ASSERT_NE(text, nullptr);
    text->SetWindowText("/recordings/cameras/front-door/2024-05-01/very-long-recording-name.mp4");
    // Asked for 120 pixels, the text keeps its head and tail and puts an ellipsis character
    // (U+2026) in the middle.
    const QString shown = text->DisplayText(120);
    EXPECT_TRUE(shown.startsWith("/rec")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(".mp4")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
}

TEST(Tooltip, ShowsAfterTheDelayWhileOverTheToolAndHidesOnLeave) {
    CDialogEx tool(qt_test::ToolTemplate());
    ASSERT_TRUE(tool.Create(qt_test::ToolTemplate(), nullptr));
    tool.ShowWindow(SW_SHOW);
    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(&tool));
    ASSERT_TRUE(tip.AddTool(&tool, "Play"));
    // A 10 ms delay keeps the wait short; the tip shows only after the delay while the pointer is
    // over the tool.
    tip.SetDelayTime(10);
    window_test::Enter(tool, QPoint(2, 2));
    ASSERT_TRUE(PumpUntil([] { return QToolTip::isVisible(); }));
    EXPECT_EQ(QToolTip::text(), "Play");
    window_test::Leave(tool);
    EXPECT_TRUE(PumpUntil([] { return !QToolTip::isVisible(); }));
}

TEST(Tooltip, EmptyTextShowsNothing) {
    CDialogEx tool(qt_test::ToolTemplate());
    ASSERT_TRUE(tool.Create(qt_test::ToolTemplate(), nullptr));
    tool.ShowWindow(SW_SHOW);
    CToolTipCtrl tip;
    tip.Create(&tool);
    tip.AddTool(&tool);
    tip.SetDelayTime(1);
    window_test::Enter(tool, QPoint(2, 2));
    // 30 ms is well past the 1 ms delay, so a tip that was going to show would already be visible.
    window_test::PumpFor(30);
    EXPECT_FALSE(QToolTip::isVisible());
}

}  // namespace
