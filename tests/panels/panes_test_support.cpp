/*
 * Sets up the one test application for every pane suite and the helpers the header declares. A
 * global gtest environment, registered while the program loads, runs once before any test. It
 * creates the application, moves into the bin folder, loads English, records and answers OK to
 * each message box, and cancels file dialogs. CommandRecorder stands in for the main panel,
 * keeping WM_COMMAND ids in walked as they pass up through pre-translation and in received when
 * they reach its own handler.
 */
#include "panes_test_support.h"

#include <QDir>
#include <QPainter>
#include <gtest/gtest.h>

#include "platform/qt/message_box.h"
#include "language/language_store.h"

namespace panes_test {
namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        App();
        // The panes open images/ and langconfig/ relative to the current directory, as installed.
        ASSERT_TRUE(QDir::setCurrent(QStringLiteral(TELVANE_BINARY_DIR "/bin")));
        ASSERT_TRUE(LanguageStore::Global().LoadLanguage(0x409));
        // Every box's text lands in ShownMessages, and the answer is always OK.
        platform::SetMessageBoxAnswererForTests([](const platform::MessageBoxRequest& request) {
            ShownMessages().push_back(request.text);
            return platform::IDOK;
        });
        // A null answerer installs the cancelling default.
        AnswerFileDialogs(nullptr);
    }
};

// gtest takes ownership of the environment; the variable only forces registration.
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

// A function-local static, built on first use, so the environment's answerer can reach it whatever
// the order of static initialisation.
std::vector<QString>& ShownMessages() {
    static std::vector<QString> messages;
    return messages;
}

void AnswerFileDialogs(platform::FileDialogAnswerer answerer) {
    // The default returns an empty path, which the dialog code treats as cancelled.
    if (!answerer) answerer = [](const platform::FileDialogRequest&) { return QString(); };
    platform::SetFileDialogAnswererForTests(std::move(answerer));
}

void Press(QWidget& target, QPoint point) {
    qt_test::Press(target, point);
    qt_test::Release(target, point);
}

CommandRecorder::CommandRecorder() : CDialogEx(qt_test::HostTemplate()) {
    Create(qt_test::HostTemplate(), nullptr);
    MoveWindow(platform::Rect{0, 0, 960, 650}, platform::TRUE);
}

// Ids of 0 are skipped. Every message still goes on to the base, so recording never stops a
// command.
platform::BOOL CommandRecorder::PreTranslateMessage(platform::Message& message) {
    if (message.message == platform::WM_COMMAND && message.wParam != 0) walked.push_back(message.wParam);
    return CDialogEx::PreTranslateMessage(message);
}

// Ids sent to the recorder itself are kept in received and reported as handled, so nothing else
// acts on them.
platform::BOOL CommandRecorder::OnCommand(platform::WParam wParam, platform::LParam) {
    received.push_back(wParam);
    return platform::TRUE;
}

platform::BOOL CommandRecorder::OnEraseBkgnd(QPainter& dc) {
    dc.fillRect(rect(), Qt::black);
    return platform::TRUE;
}

}  // namespace panes_test

