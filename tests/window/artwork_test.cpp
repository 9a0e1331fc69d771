// The shipped frame and control pictures decode, at the sizes the windows cut and stretch them to.

#include <QImage>
#include <QImageReader>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

#include "control_art.h"
#include "tests/window/drawn_alike.h"

namespace {

// TELVANE_SOURCE_DIR is pasted next to the literal, so it must expand to a string literal; the
// result is an absolute path into the source tree's data/pictures folder.
QString Picture(const char* name) { return QStringLiteral(TELVANE_SOURCE_DIR "/data/pictures/") + name; }

// The bounds require column 40 and row 43 to exist; the frame test's own background puts caption
// rows from row 0 and body rows from row 43.
TEST(ShippedArtwork, BackgroundHoldsCaptionRowsBodyRowsAndUnusedSides) {
    const QImage background(Picture("background.png"));
    ASSERT_FALSE(background.isNull());
    EXPECT_GT(background.width(), 40);
    EXPECT_GT(background.height(), 43);
}

TEST(ShippedArtwork, EveryCaptionButtonPictureIsTwentyPixelsSquareAndItsTwinForty) {
    for (const char* kind : {"min", "max", "restore", "close"})
        for (const char* state : {"normal", "hover", "click"})
            for (const auto& [suffix, side] : {std::pair{".png", 20}, std::pair{"@2x.png", 40}}) {
                const QString name = QString::fromLatin1(kind) + state + suffix;
                // Picture takes a const char*, so the built name goes back through Latin-1.
                const QImage picture(Picture(name.toLatin1().constData()));
                ASSERT_FALSE(picture.isNull()) << name.toStdString();
                EXPECT_EQ(picture.size(), QSize(side, side)) << name.toStdString();
            }
    const QImage background(Picture("background.png")), twin(Picture("background@2x.png"));
    // QSize * 2 doubles both sides, so the twin must be exactly twice as wide and twice as tall.
    EXPECT_EQ(twin.size(), background.size() * 2);
}

// 24 x 24 is the size of the frame's icon rectangle, which runs from (7, 5) to (31, 29).
TEST(ShippedArtwork, IconHoldsTheCaptionsSizeAmongOthers) {
    QImageReader reader(Picture("Orvex.ico"));
    ASSERT_GT(reader.imageCount(), 1);
    bool has24 = false;
    for (int i = 0; i < reader.imageCount(); ++i) {
        // Each frame is reached with jumpToImage before read, so every frame in the file is
        // decoded and checked, not only the first.
        ASSERT_TRUE(reader.jumpToImage(i));
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull());
        has24 = has24 || image.size() == QSize(24, 24);
    }
    EXPECT_TRUE(has24);
}

// The controls' pictures: what the panes cut out of them and how they stretch it.

QString Image(const QString& name) { return QStringLiteral(TELVANE_SOURCE_DIR "/data/images/") + name; }

// Converting to ARGB32 puts every shipped picture into one format, so pixel() values and image
// equality compare the same way whether the PNG was stored as palette, RGB or ARGB.
QImage ShippedImage(const QString& name) {
    return QImage(Image(name)).convertToFormat(QImage::Format_ARGB32);
}

// Compares columns a and b top to bottom, stopping at the first differing pixel; an image with no
// rows counts as equal.
bool ColumnsEqual(const QImage& image, int a, int b) {
    for (int y = 0; y < image.height(); ++y)
        if (image.pixel(a, y) != image.pixel(b, y)) return false;
    return true;
}

// Same as ColumnsEqual, but for rows a and b across the full width.
bool RowsEqual(const QImage& image, int a, int b) {
    for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, a) != image.pixel(x, b)) return false;
    return true;
}

TEST(ShippedArtwork, ControlPicturesAndTheirDoubleSizeTwinsAreWhatTheGeneratorDraws) {
    // A picture edited by hand, or a generator change not rendered again, shows up here.
    const std::vector<artwork::NamedPicture> plain = artwork::DrawControlPictures(1);
    const std::vector<artwork::NamedPicture> twins = artwork::DrawControlPictures(2);
    // Both lists must have the same length so that entry i of each describes the same picture at
    // the two scales.
    ASSERT_EQ(plain.size(), twins.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(twins[i].fileName, artwork::ScaledFileName(plain[i].fileName, 2));
        EXPECT_EQ(twins[i].image.size(), plain[i].image.size() * 2) << twins[i].fileName.toStdString();
        // The generated picture at each scale is compared with the file of the same name, using
        // DrawnAlike rather than exact equality.
        for (const artwork::NamedPicture* picture : {&plain[i], &twins[i]}) {
            const QImage shipped = ShippedImage(picture->fileName);
            ASSERT_FALSE(shipped.isNull()) << picture->fileName.toStdString();
            EXPECT_TRUE(DrawnAlike(shipped, picture->image)) << picture->fileName.toStdString();
        }
    }
}

// Frames lie left to right as normal, pressed, hover, each frameSize square, so the strip is three
// frames wide and one tall.
TEST(ShippedArtwork, ButtonStripsHoldThreeDistinctSquareFramesOfTheButtonsSize) {
    for (const artwork::ButtonStrip& strip : artwork::ButtonStrips()) {
        const QString name = QString::fromLatin1(strip.fileName);
        const QImage image = ShippedImage(name);
        ASSERT_EQ(image.size(), QSize(3 * strip.frameSize, strip.frameSize)) << strip.fileName;
        // After the size assertion the height equals frameSize, so h is both the frame side and
        // the step between frames.
        const int h = image.height();
        const QImage normal = image.copy(0, 0, h, h), pressed = image.copy(h, 0, h, h), hover = image.copy(2 * h, 0, h, h);
        // All three pairs are compared, so no two states may share a picture.
        EXPECT_NE(normal, pressed) << strip.fileName;
        EXPECT_NE(normal, hover) << strip.fileName;
        EXPECT_NE(pressed, hover) << strip.fileName;
    }
}

// For a 24-row strip the caps take 2 x 30 x 24 / 6 = 240 columns at thickness 6 and 180 at
// thickness 8, so the wider requirement decides.
TEST(ShippedArtwork, SliderStripsScaleToBothTrackThicknessesWithAnEvenMiddle) {
    for (const char* name : {"strip1.png", "strip2.png"}) {
        const QImage strip = ShippedImage(QString::fromLatin1(name));
        ASSERT_FALSE(strip.isNull()) << name;
        for (int thickness : {6, 8}) {
            // The height must divide evenly by each thickness, so the scale factor height /
            // thickness is a whole number.
            EXPECT_EQ(strip.height() % thickness, 0) << name << " at " << thickness;
            // Both caps come from the picture's ends, 30 x height / thickness columns each.
            EXPECT_GE(strip.width(), 2 * 30 * strip.height() / thickness) << name;
        }
        // The middle piece starts 30 columns in whatever the thickness: from there to 30 columns
        // before the end it must not change, or stretching it would show.
        for (int x = 31; x < strip.width() - 30; ++x) ASSERT_TRUE(ColumnsEqual(strip, 30, x)) << name << " column " << x;
        // Column 0 of row 0 is the outer corner of the left cap; it must differ from the middle of
        // column 30, which the track stretches.
        EXPECT_NE(strip.pixel(0, 0), strip.pixel(30, strip.height() / 2)) << name << " has no rounded end";
    }
}

// The thumb is drawn square, so a picture whose width differs from its height would be distorted.
TEST(ShippedArtwork, SliderThumbIsSquare) {
    const QImage thumb = ShippedImage(QStringLiteral("slider.png"));
    ASSERT_FALSE(thumb.isNull());
    EXPECT_EQ(thumb.width(), thumb.height());
}

// Both arrows must be 14 x 12 and differ from each other, so up and down cannot be swapped or
// share one picture.
TEST(ShippedArtwork, ListArrowsFitTheirRectanglesAndTheThumbStretchesCleanly) {
    for (const char* name : {"up.png", "down.png"})
        EXPECT_EQ(ShippedImage(QString::fromLatin1(name)).size(), QSize(14, 12)) << name;
    EXPECT_NE(ShippedImage(QStringLiteral("up.png")), ShippedImage(QStringLiteral("down.png")));

    // The thumb's width matches the arrows' 14; more than 10 rows are needed because the last 10
    // rows are excluded from the stretch check.
    const QImage thumb = ShippedImage(QStringLiteral("SliderList.png"));
    ASSERT_EQ(thumb.width(), 14);
    ASSERT_GT(thumb.height(), 10);
    // The thumb is stretched to any length: every row that is shown must be the same.
    for (int y = 1; y < thumb.height() - 10; ++y) ASSERT_TRUE(RowsEqual(thumb, 0, y)) << "row " << y;
    // Column 7 is the middle of the 14-column thumb; since every stretched row equals row 0, a
    // visible pixel there keeps the stretched thumb from being transparent.
    EXPECT_GT(qAlpha(thumb.pixel(7, 0)), 0);
}

}  // namespace
