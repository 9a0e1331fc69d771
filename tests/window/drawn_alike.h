#pragma once
// Pictures drawn by the generator against the shipped ones. The toolkit's raster engine picks its
// blending code by the processor it runs on, so an anti-aliased edge may differ by a level or two
// from one machine to another; anything more is a changed picture.

#include <QImage>
#include <QString>
#include <cstdlib>
#include <gtest/gtest.h>

inline ::testing::AssertionResult DrawnAlike(QImage shipped, QImage drawn, int levels = 4) {
    shipped = shipped.convertToFormat(QImage::Format_ARGB32);
    drawn = drawn.convertToFormat(QImage::Format_ARGB32);
    shipped.setDevicePixelRatio(1);
    drawn.setDevicePixelRatio(1);
    if (shipped.size() != drawn.size())
        return ::testing::AssertionFailure() << "sizes differ";
    for (int y = 0; y < shipped.height(); ++y) {
        for (int x = 0; x < shipped.width(); ++x) {
            const QRgb a = shipped.pixel(x, y);
            const QRgb b = drawn.pixel(x, y);
            const int worst = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                        std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            if (worst > levels)
                return ::testing::AssertionFailure() << "pixel " << x << "," << y << " differs by " << worst << " levels";
        }
    }
    return ::testing::AssertionSuccess();
}
