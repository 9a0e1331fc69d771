/*
 * Implements the control test helpers: a picture folder that takes over the current directory,
 * mouse and window helpers, and a dialog that records commands. Registering the shared application
 * environment here means every test binary linking this file gets it set up before its first test.
 * Flush and WindowProc share a private marker message: Flush posts it and pumps events until
 * WindowProc sees it.
 */
#include "control_test_support.h"

#include <QDir>
#include <QWindow>
#include <gtest/gtest.h>

using namespace platform;

namespace control_test {
namespace {

// Used only by Flush. Posted messages are handled in order, so once this one arrives, everything
// posted before it has been handled.
constexpr MessageId kMarker = WM_USER + 0x3A1;

// Runs during static initialisation, so gtest owns the environment and sets it up before any test.
// The variable exists only to force the call.
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new qt_test::ApplicationEnvironment);

}  // namespace

void DoubleClickOnly(QWidget& target, QPoint point) {
    // The left button is both the cause and the held button, as on the second press of a real
    // double click.
    qt_test::SendMouse(target, QEvent::MouseButtonDblClick, point, Qt::LeftButton, Qt::LeftButton);
}

// The previous directory is saved in the initialiser, before the body makes m_dir's folder
// current, so the destructor can restore it.
PictureFolder::PictureFolder() : m_previous(QDir::currentPath()) {
    QDir(m_dir.path()).mkpath(QStringLiteral("images"));
    QDir::setCurrent(m_dir.path());
}

// The destructor body runs before the members, so the directory is switched back before m_dir
// removes its folder.
PictureFolder::~PictureFolder() { QDir::setCurrent(m_previous); }

void PictureFolder::Write(const QString& name, const QImage& picture) const {
    // The path is built from the temporary folder itself, so it does not depend on the current
    // directory. A failed save is not reported.
    picture.save(m_dir.filePath(QStringLiteral("images/") + name), "PNG");
}

void ShowOnScreen(CWnd& window) {
    Rect rect;
    window.GetWindowRect(&rect);
    // Keeps the size read from GetWindowRect and changes only the position.
    window.MoveWindow(0, 0, rect.Width(), rect.Height());
    window.ShowWindow(SW_SHOW);
    // windowHandle is checked first because it can be null until the window is shown.
    EXPECT_TRUE(PumpUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }));
}

QImage Solid(int width, int height, QRgb colour) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor::fromRgba(colour));
    return image;
}

CommandRecorder::CommandRecorder() : CDialogEx(qt_test::HostTemplate()) {}

// The marker and WM_COMMAND are consumed here, and every other message goes to the dialog's own
// handling.
LResult CommandRecorder::WindowProc(MessageId message, WParam wParam, LParam lParam) {
    if (message == kMarker) {
        m_bMarkerSeen = true;
        return 0;
    }
    if (message != WM_COMMAND) return CDialogEx::WindowProc(message, wParam, lParam);
    // Recorded before onCommand runs, so the callback can already find its own command in the
    // list.
    commands.push_back(Message{message, wParam, lParam});
    if (onCommand) onCommand();
    return 0;
}

bool CommandRecorder::Flush() {
    // Cleared first, so a marker left over from an earlier Flush that timed out is not taken for
    // this one.
    m_bMarkerSeen = false;
    // If the post fails, nothing will ever arrive, so it returns false at once instead of pumping.
    if (!PostMessage(kMarker)) return false;
    return PumpUntil([this] { return m_bMarkerSeen; });
}

}  // namespace control_test
