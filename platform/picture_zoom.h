#pragma once
// Digital zoom as plain values: which part of a picture a window shows. The window changes it with
// the wheel and a drag; the renderer cuts that part out of the decoded picture at the picture's own
// resolution and scales it once to the window, and a snapshot writes the same part beside the whole.
// Pure functions, any thread.

#include <cstdint>

#include "platform/geometry.h"

namespace platform {

// The part shown, as a zoom level and the shown part's top-left corner in fractions of the
// picture's width and height. Level n shows 2^(n/3) times larger: three wheel notches double, and
// each notch is about 1.26 times; level 0 is the whole picture, kMaxZoomLevel 16 times.
struct PictureZoom {
    static constexpr int kMaxZoomLevel = 12;
    static constexpr int kLevelsPerDoubling = 3;

    int level = 0;
    double left = 0;  // 0 .. 1 - Span()
    double top = 0;

    bool IsWhole() const { return level <= 0; }
    double Factor() const;
    // The shown part's width and height, in fractions of the picture's.
    double Span() const { return 1 / Factor(); }
    friend bool operator==(const PictureZoom&, const PictureZoom&) = default;
};

// Zoomed in by `notches` (out when negative) about a point of the window's picture, given in
// fractions of the shown part's width and height (0,0 its top-left corner, 1,1 its bottom-right):
// the spot of the picture under the point stays under it, as far as the picture's edges allow.
PictureZoom ZoomAbout(const PictureZoom& zoom, int notches, double pointX, double pointY);

// The shown part moved by a drag of (dx, dy), in fractions of the shown part's width and height: the
// picture follows the pointer, and the part stays inside the picture.
PictureZoom PanBy(const PictureZoom& zoom, double dx, double dy);

// The shown part in the picture's own pixels: at least one pixel, inside the picture, the whole
// picture when not zoomed. Empty for a picture of no size.
Rect ZoomSourceRect(const PictureZoom& zoom, int pictureWidth, int pictureHeight);

// Scaling a picture of source size to dest size: larger by two or more in both directions shows
// each of its pixels as a block of its own value (nearest neighbour), so no edge is softened or
// made up; anything smaller, or enlarged less, is interpolated (bilinear).
bool ScalesToPixelBlocks(int sourceWidth, int sourceHeight, int destWidth, int destHeight);

// A part of the picture in fractions of its width and height (0,0 its top-left corner, 1,1 its
// bottom-right), whatever its size in pixels: a rectangle drawn over the picture keeps meaning the
// same spot of the scene while the zoom changes.
struct PictureArea {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;

    bool IsEmpty() const { return right <= left || bottom <= top; }
    friend bool operator==(const PictureArea&, const PictureArea&) = default;
};

// The part of the picture between two corners drawn on the window's picture, each in fractions of
// the shown part's width and height, in either order; a corner beyond the shown part counts at its
// edge.
PictureArea AreaBetween(const PictureZoom& zoom, double x0, double y0, double x1, double y1);

// Where a part of the picture lies on the shown part, in fractions of the shown part's width and
// height: beyond 0..1 where it reaches out of the shown part.
PictureArea AreaOnShownPart(const PictureZoom& zoom, const PictureArea& area);

// The picture's pixels an area touches, within the picture; empty for an empty area.
Rect AreaInPixels(const PictureArea& area, int pictureWidth, int pictureHeight);

}  // namespace platform
