// The digital zoom's rules: which part of the picture a window shows after a wheel turn or a drag,
// and which of the picture's pixels that part is.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/picture_zoom.h"

namespace {

using platform::PictureZoom;
using platform::Rect;

void ExpectZoom(const PictureZoom& actual, const PictureZoom& expected) {
    EXPECT_EQ(actual.level, expected.level);
    EXPECT_NEAR(actual.left, expected.left, 1e-9);
    EXPECT_NEAR(actual.top, expected.top, 1e-9);
}

TEST(PictureZoom, LevelsDoubleEveryThreeNotchesUpToSixteenTimes) {
    EXPECT_DOUBLE_EQ((PictureZoom{3, 0, 0}).Factor(), 2.0);
    EXPECT_DOUBLE_EQ((PictureZoom{6, 0, 0}).Factor(), 4.0);
    EXPECT_DOUBLE_EQ((PictureZoom{PictureZoom::kMaxZoomLevel, 0, 0}).Factor(), 16.0);
    EXPECT_NEAR((PictureZoom{1, 0, 0}).Factor(), 1.26, 0.01);
}

TEST(PictureZoom, AWheelTurnKeepsTheSpotUnderThePointerWithinThePicture) {
    const struct {
        const char* name;
        PictureZoom from;
        int notches;
        double x, y;  // the pointer, in fractions of the part shown
        PictureZoom expected;
    } cases[] = {
        {"in at the centre", {}, 3, 0.5, 0.5, {3, 0.25, 0.25}},
        {"in at the top-left corner", {}, 3, 0, 0, {3, 0, 0}},
        {"in at the bottom-right corner", {}, 3, 1, 1, {3, 0.5, 0.5}},
        {"in again off-centre: the spot stays", {3, 0.25, 0.25}, 3, 0.25, 0.75, {6, 0.3125, 0.4375}},
        {"out all the way is the whole picture", {3, 0.25, 0.25}, -5, 0.9, 0.1, {0, 0, 0}},
        {"out at the edge keeps the part inside", {6, 0.75, 0}, -3, 1, 0, {3, 0.5, 0}},
        {"no further in than sixteen times", {12, 0, 0}, 4, 0, 0, {12, 0, 0}},
        {"a pointer beside the picture counts as at its edge", {}, 3, -1, 2, {3, 0, 0.5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectZoom(platform::ZoomAbout(c.from, c.notches, c.x, c.y), c.expected);
    }
}

TEST(PictureZoom, ADragMovesThePictureWithThePointerNotPastItsEdges) {
    const struct {
        const char* name;
        PictureZoom from;
        double dx, dy;  // in fractions of the part shown
        PictureZoom expected;
    } cases[] = {
        {"right and up", {3, 0.25, 0.25}, 0.1, -0.2, {3, 0.2, 0.35}},
        {"past the top-left edge", {3, 0.25, 0.25}, 1, 1, {3, 0, 0}},
        {"past the bottom-right edge", {6, 0.5, 0.5}, -2, -2, {6, 0.75, 0.75}},
        {"the whole picture does not move", {}, 0.3, 0.3, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectZoom(platform::PanBy(c.from, c.dx, c.dy), c.expected);
    }
}

TEST(PictureZoom, ThePartIsCutInThePicturesOwnPixels) {
    const struct {
        const char* name;
        PictureZoom zoom;
        int width, height;
        Rect expected;
    } cases[] = {
        {"whole", {}, 1920, 1080, {0, 0, 1920, 1080}},
        {"four times, a quarter in", {6, 0.25, 0.25}, 1920, 1080, {480, 270, 960, 540}},
        {"sixteen times at the far corner stays inside", {12, 0.9375, 0.9375}, 1920, 1080, {1800, 1012, 1920, 1080}},
        {"a corner past the edge is taken back", {3, 0.9, 0.9}, 100, 100, {50, 50, 100, 100}},
        {"at least one pixel", {12, 0.5, 0.5}, 3, 2, {2, 1, 3, 2}},
        {"a picture of no size", {6, 0.25, 0.25}, 0, 1080, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::ZoomSourceRect(c.zoom, c.width, c.height), c.expected);
    }
}

TEST(PictureZoom, EnlargingTwiceOrMoreShowsThePixelsAsBlocks) {
    const struct {
        int sourceW, sourceH, destW, destH;
        bool blocks;
    } cases[] = {
        {480, 270, 960, 540, true},
        {120, 68, 1920, 1080, true},
        {480, 270, 959, 540, false},   // just under twice across
        {480, 270, 720, 405, false},   // enlarged one and a half times: interpolated
        {1920, 1080, 960, 540, false},  // made smaller
        {0, 0, 960, 540, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::ScalesToPixelBlocks(c.sourceW, c.sourceH, c.destW, c.destH), c.blocks)
            << c.sourceW << "x" << c.sourceH << " to " << c.destW << "x" << c.destH;
    }
}

// A rectangle drawn over the window's picture names the same pixels of the scene at any zoom, and
// is outlined where it lies on the part shown.
TEST(PictureZoom, ADrawnRectangleIsThePicturesOwnPixelsUnderIt) {
    using platform::PictureArea;
    const struct {
        const char* name;
        PictureZoom zoom;
        double x0, y0, x1, y1;  // the drag's corners, in fractions of the part shown
        Rect expected;          // in a 320 x 240 picture
    } cases[] = {
        {"whole picture, its top-left quarter", {}, 0, 0, 0.5, 0.5, {0, 0, 160, 120}},
        {"drawn from the bottom-right corner up", {}, 1, 1, 0.5, 0.5, {160, 120, 320, 240}},
        {"zoomed four times a quarter in: all of the part shown", {6, 0.25, 0.25}, 0, 0, 1, 1, {80, 60, 160, 120}},
        {"zoomed twice at the far corner: its left half", {3, 0.5, 0.5}, 0, 0, 0.5, 1, {160, 120, 240, 240}},
        {"a zoom past the edge counts where it is shown", {3, 0.9, 0.9}, 0, 0, 1, 1, {160, 120, 320, 240}},
        {"corners beyond the picture stop at its edges", {}, -0.5, -0.2, 1.7, 0.25, {0, 0, 320, 60}},
        {"a part of a pixel takes the whole pixel", {}, 0.001, 0.001, 0.002, 0.002, {0, 0, 1, 1}},
        {"a click is empty", {6, 0.25, 0.25}, 0.4, 0.4, 0.4, 0.7, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PictureArea area = platform::AreaBetween(c.zoom, c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(platform::AreaInPixels(area, 320, 240), c.expected);
        if (area.IsEmpty()) continue;
        // Outlined on the part shown exactly where it was drawn, corners beyond it at its edges.
        const PictureArea shown = platform::AreaOnShownPart(c.zoom, area);
        const auto at = [](double v) { return std::clamp(v, 0.0, 1.0); };
        EXPECT_NEAR(shown.left, at(std::min(c.x0, c.x1)), 1e-9);
        EXPECT_NEAR(shown.bottom, at(std::max(c.y0, c.y1)), 1e-9);
    }
    EXPECT_EQ(platform::AreaInPixels({0, 0, 1, 1}, 0, 240), Rect{}) << "a picture of no size";
}

}  // namespace
