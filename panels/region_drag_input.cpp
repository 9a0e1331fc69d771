#include "panels/region_drag_input.h"

#include <cstdlib>

#include "panels/command_ids.h"
#include "platform/qt/window_video_target.h"
#include "platform/qt/wnd.h"

using namespace platform;

namespace {

// A press and release this close together, in the window's pixels, is a click: a hand holding a
// mouse still moves it a pixel or two.
constexpr int kLeastDragPx = 3;

}  // namespace

CRegionDragInput::CRegionDragInput(CWnd& window, WindowVideoTarget& target) : m_window(window), m_target(target) {}

void CRegionDragInput::Arm() {
    m_bArmed = true;
    m_window.SetCursor(Qt::CrossCursor);
}

bool CRegionDragInput::Press(Point point, bool shiftHeld) {
    if (!(shiftHeld || m_bArmed) || m_target.ShownPictureRect().IsEmpty()) return false;
    m_bArmed = false;
    m_bDrawing = true;
    m_ptStart = point;
    m_window.SetCapture();
    m_target.SetOutlinedArea(std::nullopt);
    return true;
}

void CRegionDragInput::Move(Point point) {
    if (m_bArmed || m_bDrawing) m_window.SetCursor(Qt::CrossCursor);
    if (!m_bDrawing) return;
    const PictureArea area = AreaTo(point);
    m_target.SetOutlinedArea(area.IsEmpty() ? std::nullopt : std::optional<PictureArea>(area));
}

bool CRegionDragInput::Release(Point point) {
    if (!m_bDrawing) return false;
    m_bDrawing = false;
    m_window.ReleaseCapture();
    const bool click = std::abs(point.x - m_ptStart.x) < kLeastDragPx || std::abs(point.y - m_ptStart.y) < kLeastDragPx;
    m_drawn = click ? PictureArea{} : AreaTo(point);
    // What was outlined before stays until the parent starts a search of the new one.
    m_target.SetOutlinedArea(m_shown);
    if (CWnd* parent = m_window.GetParent()) parent->PostMessage(WM_COMMAND, ID_REGION_DRAWN, 0);
    return true;
}

void CRegionDragInput::ShowRegion(const std::optional<PictureArea>& area) {
    m_shown = area;
    if (!m_bDrawing) m_target.SetOutlinedArea(area);
}

PictureArea CRegionDragInput::AreaTo(Point point) const {
    const Rect picture = m_target.ShownPictureRect();
    if (picture.IsEmpty()) return PictureArea{};
    const auto x = [&](int at) { return static_cast<double>(at - picture.left) / picture.Width(); };
    const auto y = [&](int at) { return static_cast<double>(at - picture.top) / picture.Height(); };
    return AreaBetween(m_target.CurrentZoom(), x(m_ptStart.x), y(m_ptStart.y), x(point.x), y(point.y));
}
