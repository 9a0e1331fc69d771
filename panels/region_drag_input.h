#pragma once
// A rectangle drawn over the picture of a window that shows pictures (the video pane, a tile of the
// camera grid), to search it for movement: a left drag with Shift held, or any left drag once the
// window is told a region is wanted (the caption menu's entry). Without either, the drag is the
// zoom's. The rectangle is outlined as it is drawn and kept in fractions of the picture, so it
// names the same spot of the scene at any zoom; when the button is let go the window's parent is
// posted ID_REGION_DRAWN and reads it with Drawn(). A click draws an empty one.
// User-interface thread only.

#include <optional>

#include "platform/geometry.h"
#include "platform/picture_zoom.h"

namespace platform {
class CWnd;
class WindowVideoTarget;
}  // namespace platform

class CRegionDragInput {
public:
    // Both must outlive this object.
    CRegionDragInput(platform::CWnd& window, platform::WindowVideoTarget& target);

    // The next left drag draws a region, with or without Shift.
    void Arm();
    bool IsArmed() const { return m_bArmed; }
    // Points in the window's client coordinates. Press answers whether it takes the drag (Shift
    // held or armed, over a shown picture); Move and Release do nothing for a drag it did not take.
    bool Press(platform::Point point, bool shiftHeld);
    void Move(platform::Point point);
    bool Release(platform::Point point);
    // The last rectangle drawn; empty for a click.
    const platform::PictureArea& Drawn() const { return m_drawn; }
    // What stays outlined once the drag is over: the region searched, or nothing.
    void ShowRegion(const std::optional<platform::PictureArea>& area);

private:
    platform::PictureArea AreaTo(platform::Point point) const;

    platform::CWnd& m_window;
    platform::WindowVideoTarget& m_target;
    bool m_bArmed = false;
    bool m_bDrawing = false;
    platform::Point m_ptStart;
    platform::PictureArea m_drawn;
    std::optional<platform::PictureArea> m_shown;  // outlined while no drag is under way
};
