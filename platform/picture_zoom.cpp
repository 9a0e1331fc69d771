/*
 * Digital zoom arithmetic: a PictureZoom's level sets the factor, and its left and top, in
 * fractions of the picture, place the shown part. ZoomAbout and PanBy derive a next zoom kept
 * inside the picture; the rest convert between the shown part, the whole picture and pixels.
 */
#include "platform/picture_zoom.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

double Clamped(double value, double low, double high) { return std::min(std::max(value, low), high); }

// The corner kept so that the part lies inside the picture.
PictureZoom Inside(PictureZoom zoom) {
    if (zoom.IsWhole()) return PictureZoom{};
    // The shown part is Span() wide on both axes, so its left or top may lie anywhere from 0 to 1
    // - Span().
    const double farthest = 1 - zoom.Span();
    zoom.left = Clamped(zoom.left, 0, farthest);
    zoom.top = Clamped(zoom.top, 0, farthest);
    return zoom;
}

int PixelsOf(double fraction, int size) { return static_cast<int>(std::lround(fraction * size)); }

}  // namespace

double PictureZoom::Factor() const {
    return std::exp2(static_cast<double>(std::clamp(level, 0, kMaxZoomLevel)) / kLevelsPerDoubling);
}

PictureZoom ZoomAbout(const PictureZoom& zoom, int notches, double pointX, double pointY) {
    const double x = Clamped(pointX, 0, 1);
    const double y = Clamped(pointY, 0, 1);
    const double spotX = zoom.left + x * zoom.Span();
    const double spotY = zoom.top + y * zoom.Span();
    PictureZoom next;
    next.level = std::clamp(zoom.level + notches, 0, PictureZoom::kMaxZoomLevel);
    // The spot under the pointer stays under it: at x 0.5 of a whole picture, a next span of 0.5
    // gives left 0.25.
    next.left = spotX - x * next.Span();
    next.top = spotY - y * next.Span();
    return Inside(next);
}

PictureZoom PanBy(const PictureZoom& zoom, double dx, double dy) {
    PictureZoom next = zoom;
    // The drag is in fractions of the shown part, so it is scaled by Span() to move the corner;
    // dragging right moves the picture right by shifting the corner left.
    next.left -= dx * zoom.Span();
    next.top -= dy * zoom.Span();
    return Inside(next);
}

Rect ZoomSourceRect(const PictureZoom& zoom, int pictureWidth, int pictureHeight) {
    if (pictureWidth <= 0 || pictureHeight <= 0) return Rect{};
    if (zoom.IsWhole()) return Rect{0, 0, pictureWidth, pictureHeight};
    const PictureZoom inside = Inside(zoom);
    // Span 0.5 of a 640-pixel side gives 320 pixels, and a left of 0.25 starts at 160; the clamps
    // keep at least one pixel and the rectangle inside the picture.
    const int width = std::clamp(PixelsOf(inside.Span(), pictureWidth), 1, pictureWidth);
    const int height = std::clamp(PixelsOf(inside.Span(), pictureHeight), 1, pictureHeight);
    const int left = std::clamp(PixelsOf(inside.left, pictureWidth), 0, pictureWidth - width);
    const int top = std::clamp(PixelsOf(inside.top, pictureHeight), 0, pictureHeight - height);
    return Rect{left, top, left + width, top + height};
}

bool ScalesToPixelBlocks(int sourceWidth, int sourceHeight, int destWidth, int destHeight) {
    return sourceWidth > 0 && sourceHeight > 0 && destWidth >= 2 * sourceWidth && destHeight >= 2 * sourceHeight;
}

PictureArea AreaBetween(const PictureZoom& zoom, double x0, double y0, double x1, double y1) {
    const PictureZoom inside = Inside(zoom);
    const auto spot = [&](double at, double from) { return from + Clamped(at, 0, 1) * inside.Span(); };
    // The corners are ordered, so a drag in any direction gives the same area.
    return PictureArea{spot(std::min(x0, x1), inside.left), spot(std::min(y0, y1), inside.top),
                       spot(std::max(x0, x1), inside.left), spot(std::max(y0, y1), inside.top)};
}

PictureArea AreaOnShownPart(const PictureZoom& zoom, const PictureArea& area) {
    const PictureZoom inside = Inside(zoom);
    const double factor = inside.Factor();
    // The result can fall outside 0..1 where the area reaches beyond the shown part.
    return PictureArea{(area.left - inside.left) * factor, (area.top - inside.top) * factor,
                       (area.right - inside.left) * factor, (area.bottom - inside.top) * factor};
}

Rect AreaInPixels(const PictureArea& area, int pictureWidth, int pictureHeight) {
    if (area.IsEmpty() || pictureWidth <= 0 || pictureHeight <= 0) return Rect{};
    // A hair of slack, so that a fraction worked out as 0.4999999 of 320 pixels is the 160th edge.
    constexpr double kSlack = 1e-6;
    const auto low = [](double fraction, int size) {
        return std::clamp(static_cast<int>(std::floor(fraction * size + kSlack)), 0, size);
    };
    const auto high = [](double fraction, int size) {
        // Left and top round down and right and bottom round up, so the pixels cover the whole
        // area.
        return std::clamp(static_cast<int>(std::ceil(fraction * size - kSlack)), 0, size);
    };
    const Rect pixels{low(area.left, pictureWidth), low(area.top, pictureHeight), high(area.right, pictureWidth),
                      high(area.bottom, pictureHeight)};
    return pixels.IsEmpty() ? Rect{} : pixels;
}

}  // namespace platform
