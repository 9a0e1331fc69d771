/*
 * Helpers for Qt widget tests: one shared QApplication made on first use, loops that run the event
 * loop while a test waits, and mouse, wheel, hover and key events built by hand and handed
 * straight to a widget. Each event helper uses sendEvent, so the widget has handled the event
 * before the call returns, without going through the window system. The pumping loops process
 * events in slices of up to 5 ms, with a 1 ms sleep between them. SaveShot writes a PNG only when
 * an environment variable names a folder.
 */
#include "tests/qt_support/qt_test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThread>
#include <QWheelEvent>
#include <cerrno>

// Fontconfig and the desktop bus keep caches for the life of the process, which the leak checker
// cannot tell from a leak.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libdbus-1.so\n"; }

namespace qt_test {

QApplication& App() {
    // Static because QApplication keeps references to argc and argv for its whole life.
    static int argc = 1;
    static char* argv[] = {program_invocation_name, nullptr};
    // Evaluated once: an application made elsewhere is reused, otherwise one is created here and
    // never deleted.
    static QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance())
                                   ? qobject_cast<QApplication*>(QCoreApplication::instance())
                                   : new QApplication(argc, argv);
    return *app;
}

void ApplicationEnvironment::SetUp() { App(); }

// The condition is tested before any event is processed, so one that already holds returns true at
// once. The timeout is checked only between slices, so a false result can come a little after
// timeoutMs, for example around 105 ms when timeoutMs is 100.
bool PumpUntil(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

void PumpFor(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

void SendMouse(QWidget& target, QEvent::Type type, QPoint point, Qt::MouseButton button, Qt::MouseButtons held,
               Qt::KeyboardModifiers modifiers) {
    QMouseEvent event(type, QPointF(point), QPointF(target.mapToGlobal(point)), button, held, modifiers);
    QCoreApplication::sendEvent(&target, &event);
}

void Press(QWidget& target, QPoint point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    SendMouse(target, QEvent::MouseButtonPress, point, button, button, modifiers);
}

void Release(QWidget& target, QPoint point, Qt::MouseButton button) {
    SendMouse(target, QEvent::MouseButtonRelease, point, button, Qt::NoButton);
}

void Move(QWidget& target, QPoint point, Qt::MouseButtons held) {
    SendMouse(target, QEvent::MouseMove, point, Qt::NoButton, held);
}

// Press, release, double-click, release: the order in which a real double click arrives, with the
// left button held during the double-click event.
void DoubleClick(QWidget& target, QPoint point) {
    Press(target, point);
    Release(target, point);
    SendMouse(target, QEvent::MouseButtonDblClick, point, Qt::LeftButton, Qt::LeftButton);
    Release(target, point);
}

void Enter(QWidget& target, QPoint point) {
    const QPointF local(point);
    QEnterEvent event(local, local, QPointF(target.mapToGlobal(point)));
    QCoreApplication::sendEvent(&target, &event);
}

void Leave(QWidget& target) {
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(&target, &event);
}

void Wheel(QWidget& target, QPoint point, int angleDelta) {
    QWheelEvent event(QPointF(point), QPointF(target.mapToGlobal(point)), QPoint(), QPoint(0, angleDelta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&target, &event);
}

void KeyPress(QWidget& target, int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &event);
}

void SaveShot(const QImage& picture, const QString& name) {
    const QString folder = qEnvironmentVariable("TELVANE_SHOTS_DIR");
    // With no folder named, nothing is written and no folder is made.
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    picture.save(QDir(folder).filePath(name + QStringLiteral(".png")), "PNG");
}

void SaveShot(QWidget& widget, const QString& name) { SaveShot(widget.grab().toImage(), name); }

}  // namespace qt_test
