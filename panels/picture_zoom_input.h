#pragma once
// The digital zoom of a window that shows pictures (the video pane, a tile of the camera grid): the
// wheel over the picture zooms in (away from the user) or out about the spot under the pointer,
// from the whole picture to 16 times in steps of about 1.26; a drag with the left button moves the
// part shown while zoomed. The window hands its wheel and left-button messages on to this object;
// the part shown is kept by the window's video target, which the renderer reads.
// User-interface thread only.

#include "controls/wheel_notches.h"
#include "platform/geometry.h"
#include "platform/picture_zoom.h"

namespace platform {
class CWnd;
class WindowVideoTarget;
}  // namespace platform

class CPictureZoomInput {
public:
    // Both must outlive this object.
    CPictureZoomInput(platform::CWnd& window, platform::WindowVideoTarget& target);

    // The wheel turned with the pointer at screenPoint; nothing before a picture is shown.
    void Wheel(short zDelta, platform::Point screenPoint);
    // Points in the window's client coordinates.
    void Press(platform::Point point);
    void Move(platform::Point point);
    void Release();
    // The whole picture again.
    void Reset();
    bool IsZoomed() const;

private:
    platform::CWnd& m_window;
    platform::WindowVideoTarget& m_target;
    CWheelNotches m_wheel;
    bool m_bDragging = false;
    platform::Point m_ptLastDrag;
};
