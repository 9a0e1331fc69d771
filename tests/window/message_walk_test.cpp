// Posted messages reach Qt windows through the pre-translation walk; dialogs end through OnOK and
// OnCancel; template controls can be bound to control objects.

#include <QKeyEvent>
#include <QTimer>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "platform/qt/button.h"
#include "platform/qt/dialog.h"
#include "platform/sync.h"
#include "tests/qt_support/test_dialog_templates.h"
#include "window_test_support.h"

using namespace platform;
using window_test::PumpUntil;

namespace {

// A dialog that writes each WM_COMMAND offered to its pre-translation, and each one it acts on,
// into a log that the whole family shares, so the order across windows can be checked.
class Pane : public CDialogEx {
public:
    Pane(UINT templateId, std::string name, std::vector<std::string>& log)
        : CDialogEx(templateId), m_name(std::move(name)), m_log(log) {}

    std::string stopHere;  // the pane whose pre-translation ends WM_COMMAND messages

    BOOL PreTranslateMessage(Message& message) override {
        if (message.message == WM_COMMAND) {
            m_log.push_back(m_name + " pre " + std::to_string(message.wParam));
            // Returning TRUE here ends the message: the tests show that neither the outer panes'
            // pre-translation nor the target's OnCommand runs afterwards.
            if (stopHere == m_name) {
                message.wParam = 0;
                return TRUE;
            }
        }
        // Anything not ended goes to the base, and the first test shows that the parent is offered
        // the message next.
        return CDialogEx::PreTranslateMessage(message);
    }

protected:
    BOOL OnCommand(WParam wParam, LParam lParam) override {
        m_log.push_back(m_name + " acts " + std::to_string(wParam));
        return CDialogEx::OnCommand(wParam, lParam);
    }
    // Only logs and does not call the base, so the dialog stays open and the Escape test sees
    // exactly one entry.
    void OnCancel() override { m_log.push_back(m_name + " cancel"); }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

class Family : public ::testing::Test {
protected:
    // Each Create takes its parent, so the panes are created from the top down.
    void SetUp() override {
        ASSERT_TRUE(top.Create(qt_test::HostTemplate(), nullptr));
        ASSERT_TRUE(child.Create(qt_test::BarTemplate(), &top));
        ASSERT_TRUE(grandchild.Create(qt_test::StripTemplate(), &child));
    }

    // Declared before the panes, so it is built first and destroyed last, and each pane's
    // reference to it stays valid for the pane's whole life.
    std::vector<std::string> log;
    Pane top{qt_test::HostTemplate(), "top", log};
    Pane child{qt_test::BarTemplate(), "child", log};
    Pane grandchild{qt_test::StripTemplate(), "grandchild", log};
};

TEST_F(Family, PostedCommandIsOfferedFromTargetUpToTopBeforeTheTargetActs) {
    ASSERT_TRUE(PostMessage(grandchild.GetSafeHwnd(), WM_COMMAND, 7, 0));
    // Four entries: the three pre-translations from the target up to the top, then the target's
    // own OnCommand.
    ASSERT_TRUE(PumpUntil([&] { return log.size() == 4; }));
    EXPECT_EQ(log, (std::vector<std::string>{"grandchild pre 7", "child pre 7", "top pre 7", "grandchild acts 7"}));
}

TEST_F(Family, HandlerThatEndsTheMessageStopsTheWalkAndTheTarget) {
    child.stopHere = "child";
    ASSERT_TRUE(PostMessage(grandchild.GetSafeHwnd(), WM_COMMAND, 7, 0));
    ASSERT_TRUE(PumpUntil([&] { return log.size() >= 2; }));
    // Pumping on past the two expected entries gives any wrongly delivered work time to show up
    // before the exact comparison.
    window_test::PumpFor(20);
    EXPECT_EQ(log, (std::vector<std::string>{"grandchild pre 7", "child pre 7"}));
}

TEST_F(Family, PostFromAnotherThreadArrivesOnTheUserInterfaceThread) {
    Thread poster;
    // Join returns only after the post is queued, so the pump below finds it; the three entries
    // are child pre, top pre and child acts.
    poster.Start([&] { PostMessage(child.GetSafeHwnd(), WM_COMMAND, 65, 0); });
    poster.Join();
    ASSERT_TRUE(PumpUntil([&] { return log.size() == 3; }));
    EXPECT_EQ(log.back(), "child acts 65");
}

TEST_F(Family, DestroyedWindowRefusesPostsAndDropsWhatWasQueued) {
    const WindowHandle handle = grandchild.GetSafeHwnd();
    ASSERT_TRUE(PostMessage(handle, WM_COMMAND, 3, 0));
    // The message queued with 3 never reaches the log, and the handle refuses the later post with
    // 4.
    grandchild.DestroyWindow();
    EXPECT_FALSE(PostMessage(handle, WM_COMMAND, 4, 0));
    window_test::PumpFor(20);
    EXPECT_TRUE(log.empty());
}

TEST_F(Family, DestroyingAParentDestroysTheChildWindows) {
    top.DestroyWindow();
    EXPECT_EQ(child.GetSafeHwnd(), nullptr);
    EXPECT_EQ(grandchild.GetSafeHwnd(), nullptr);
}

TEST_F(Family, EscapeEndsAtTheInnermostDialog) {
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent straight to the innermost pane; neither parent logs a cancel, so Escape does not travel
    // upward.
    QCoreApplication::sendEvent(&grandchild, &escape);
    EXPECT_EQ(log, (std::vector<std::string>{"grandchild cancel"}));
}

// A modal box that, when built with true, cancels inside OnInitDialog before any event loop runs,
// and counts each OnOK.
class ModalBox : public CDialogEx {
public:
    explicit ModalBox(bool endAtInit) : CDialogEx(qt_test::BoxTemplate()), m_bEndAtInit(endAtInit) {}
    int oks = 0;

protected:
    BOOL OnInitDialog() override {
        CDialogEx::OnInitDialog();
        if (m_bEndAtInit) OnCancel();
        return TRUE;
    }
    void OnOK() override {
        ++oks;
        CDialogEx::OnOK();
    }

private:
    bool m_bEndAtInit;
};

TEST(Modal, RunEndsWithTheResultOfOnOkAndDestroysTheWindow) {
    ModalBox box(false);
    // A zero-delay timer fires only once DoModal's loop is pumping events, so Return reaches a
    // dialog that is already running modally.
    QTimer::singleShot(0, [&] {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(&box, &enter);
    });
    EXPECT_EQ(box.DoModal(), IDOK);
    EXPECT_EQ(box.oks, 1);
    EXPECT_EQ(box.GetSafeHwnd(), nullptr);
}

TEST(Modal, CancelDuringInitialisationEndsBeforeTheLoop) {
    ModalBox box(true);
    EXPECT_EQ(box.DoModal(), IDCANCEL);
}

// 9999 has no registered template, so DoModal fails with -1 and never shows anything.
TEST(Modal, UnknownTemplateFails) {
    CDialogEx box(9999);
    EXPECT_EQ(box.DoModal(), -1);
}

// Binds the template's IDOK button to the ok member; its OnOK only counts and never calls the
// base, so the box stays open after a click.
class BoundBox : public CDialogEx {
public:
    BoundBox() : CDialogEx(qt_test::BoxTemplate()) {}
    CButton ok;
    bool bound = false;
    int oks = 0;

protected:
    // Create runs this exchange, as the assertion on bound right after Create shows.
    void DoDataExchange() override { bound = DDX_Control(IDOK, ok); }
    void OnOK() override { ++oks; }
};

TEST(Binding, ControlTakesOverTheTemplateButtonAndItsClicksReachTheDialog) {
    BoundBox box;
    ASSERT_TRUE(box.Create(qt_test::BoxTemplate(), nullptr));
    ASSERT_TRUE(box.bound);
    EXPECT_EQ(box.ok.GetWindowText(), "OK");
    EXPECT_EQ(box.ok.GetDlgCtrlID(), IDOK);
    EXPECT_EQ(box.GetDlgItem(IDOK), &box.ok);
    // Press and release inside the button make a click, and the click reaches the dialog's OnOK.
    window_test::Press(box.ok, QPoint(5, 5));
    window_test::Release(box.ok, QPoint(5, 5));
    EXPECT_EQ(box.oks, 1);
}

TEST(Binding, ReleaseOutsideTheButtonIsNoClick) {
    BoundBox box;
    ASSERT_TRUE(box.Create(qt_test::BoxTemplate(), nullptr));
    window_test::Press(box.ok, QPoint(5, 5));
    // The pointer leaves the button with the left button still held, and the release outside it
    // yields no click.
    window_test::Move(box.ok, QPoint(-20, 5), Qt::LeftButton);
    window_test::Release(box.ok, QPoint(-20, 5));
    EXPECT_EQ(box.oks, 0);
}

}  // namespace
