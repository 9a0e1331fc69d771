/*
 * Turns a window's wheel and left-button input into a PictureZoom kept by its video target. Wheel
 * zooms about the pointer, and Press, Move and Release pan while zoomed, with the window capturing
 * the mouse between Press and Release.
 */
#include "panels/picture_zoom_input.h"

#include "platform/qt/window_video_target.h"
#include "platform/qt/wnd.h"

using namespace platform;

CPictureZoomInput::CPictureZoomInput(CWnd& window, WindowVideoTarget& target) : m_window(window), m_target(target) {}

void CPictureZoomInput::Wheel(short zDelta, Point screenPoint) {
    const int notches = m_wheel.Add(zDelta);
    const Rect picture = m_target.ShownPictureRect();
    if (notches == 0 || picture.IsEmpty()) return;
    Point point = screenPoint;
    m_window.ScreenToClient(&point);
    // The pointer as a fraction of the shown picture: 100 pixels right of a 400-pixel-wide
    // picture's left edge gives 0.25, and ZoomAbout clamps values outside 0..1.
    const double x = static_cast<double>(point.x - picture.left) / picture.Width();
    const double y = static_cast<double>(point.y - picture.top) / picture.Height();
    m_target.SetZoom(ZoomAbout(m_target.CurrentZoom(), notches, x, y));
}

void CPictureZoomInput::Press(Point point) {
    m_bDragging = true;
    m_ptLastDrag = point;
    // The drag goes on when the pointer leaves the window, as a drag on the platform does.
    m_window.SetCapture();
}

void CPictureZoomInput::Move(Point point) {
    if (!m_bDragging) return;
    const Rect picture = m_target.ShownPictureRect();
    if (IsZoomed() && !picture.IsEmpty()) {
        const double dx = static_cast<double>(point.x - m_ptLastDrag.x) / picture.Width();
        const double dy = static_cast<double>(point.y - m_ptLastDrag.y) / picture.Height();
        m_target.SetZoom(PanBy(m_target.CurrentZoom(), dx, dy));
    }
    // Kept even when not zoomed, so a drag that starts unzoomed and is zoomed by the wheel
    // mid-drag pans from the latest point rather than jumping.
    m_ptLastDrag = point;
}

void CPictureZoomInput::Release() {
    if (!m_bDragging) return;
    m_bDragging = false;
    m_window.ReleaseCapture();
}

void CPictureZoomInput::Reset() {
    m_wheel.Forget();
    m_target.SetZoom(PictureZoom{});
}

bool CPictureZoomInput::IsZoomed() const { return !m_target.CurrentZoom().IsWhole(); }
