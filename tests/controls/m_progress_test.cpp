// The skinned slider: its value and drawing arithmetic, the command it posts on release, and its
// pictures rendered offscreen.

#include <gtest/gtest.h>

#include <QPainter>
#include <atomic>
#include <thread>

#include "control_test_support.h"
#include "controls/m_progress.h"

using namespace platform;
using namespace control_test;

namespace {

// Rect here holds right and bottom edges, so XYWH(8, 6, 30, 8) is {8, 6, 38, 14}; the expected
// pieces below read more easily as an origin and a size.
Rect XYWH(int x, int y, int width, int height) { return Rect{x, y, x + width, y + height}; }

constexpr QRgb kBackground = 0xFF00161E, kTrack = 0xFF0000FF, kFill = 0xFFFF0000, kThumb = 0xFF00FF00;
// With these sizes the track runs from x = 8 to 392, a length of 400 − 2 × 8 = 384, which every
// worked number below starts from.
constexpr int kWidth = 400, kHeight = 20, kMargin = 8;
constexpr int kSliderId = 10;

// Transparent but for a 2 x 2 corner, so the thumb's place shows without hiding the fill under it.
QImage ThumbPicture() {
    // Colour 0 gives the transparent base; its 16 × 16 size is the thumb size ThumbRect reports.
    QImage image = Solid(2 * kMargin, 2 * kMargin, 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) image.setPixel(x, y, kThumb);
    return image;
}

class SliderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both strips are 120 × 16, the picture size the arithmetic tests pass in, so drawn pixels
        // match the pieces computed there.
        pictures.Write(QStringLiteral("strip1.png"), Solid(120, 16, kTrack));
        pictures.Write(QStringLiteral("strip2.png"), Solid(120, 16, kFill));
        pictures.Write(QStringLiteral("slider.png"), ThumbPicture());
        // The slider needs its parent host before Create, and the pictures must already be on
        // disk, since the missing-picture test shows they are read when the control is created.
        ASSERT_TRUE(host.Create(qt_test::HostTemplate(), nullptr));
        ASSERT_TRUE(slider.Create(IDD_MPROGRESS, &host));
        // m_nID is what the posted command carries as its wParam, checked in the click test.
        slider.m_nID = kSliderId;
        slider.m_nMargin = kMargin;
        slider.m_nMax = 1000;
        // Sizing comes after the fields, so the first layout and paint already use margin 8 and
        // range 1000.
        slider.MoveWindow(0, 0, kWidth, kHeight);
        slider.ShowWindow(SW_SHOW);
        ShowOnScreen(host);
    }

    // Each call grabs the whole widget anew, so it reflects every paint up to that moment.
    QRgb PixelAt(int x, int y) { return slider.grab().toImage().pixel(x, y); }

    // The first move asks for the hover notification, which comes a moment later.
    void Hover(QPoint point) {
        Move(slider, point);
        ASSERT_TRUE(PumpUntil([this] { return slider.m_bHover == 1; }));
    }

    PictureFolder pictures;
    CommandRecorder host;
    CMProgress slider;
};

// The value under the pointer is the one whose fill ends there: the share of the track's length
// (W - 2m) the pointer is along it.
TEST(SliderArithmetic, PointerXGivesAValueProportionalAlongTheTrack) {
    struct Case {
        int x;
        uint32_t max;
        uint32_t value;
    };
    // 18,000,000; 292 × 18,000,000 is about 5.3 × 10^9, which is why the case at x = 300 overflows
    // 32 bits.
    constexpr uint32_t kFiveHoursMs = 5 * 3600 * 1000;
    // Worked with W − 2m = 384: x = 9 gives 1 × 1000 / 384 = 2.6, floored to 2; x = 391 gives 383
    // × 1000 / 384 = 997; x at or before 8 gives 0, x at or past 392 gives max, and max 0 gives 0
    // anywhere.
    for (const Case& c : {Case{-3, 1000, 0}, Case{0, 1000, 0}, Case{kMargin, 1000, 0}, Case{kMargin + 1, 1000, 2},
                          Case{200, 1000, 500}, Case{kWidth - kMargin - 1, 1000, 997},
                          Case{kWidth - kMargin, 1000, 1000}, Case{kWidth + 50, 1000, 1000},
                          // (x - m) x max is beyond 32 bits here.
                          Case{300, kFiveHoursMs, 13687500}, Case{kWidth - kMargin - 1, 0xFFFFFFFFu, 4283782484u},
                          Case{200, 0, 0}})
        EXPECT_EQ(CMProgress::ValueAtX(c.x, kWidth, kMargin, c.max), c.value) << "x " << c.x << " max " << c.max;
}

TEST(SliderArithmetic, FillLengthReachesPastTheTrackEndOnlyWhenNotHovered) {
    struct Case {
        int width;
        uint32_t pos, max;
        bool hovered;
        int length;
    };
    // The cases fit 2 + value × 384 / max: 500 of 1000 gives 2 + 192 = 194, and 17999999 of
    // 18000000 gives 2 + 383 = 385. The full range is 386 unhovered but 384 hovered, and a value
    // above max counts as max. At width 10 the track is 10 − 16 = −6 long, giving −4.
    for (const Case& c : {Case{kWidth, 1000, 1000, false, 386}, Case{kWidth, 1000, 1000, true, 384},
                          Case{kWidth, 0, 1000, false, 2}, Case{kWidth, 0, 1000, true, 2},
                          Case{kWidth, 500, 1000, true, 194}, Case{kWidth, 0, 0, false, 0},
                          Case{kWidth, 0, 0, true, 0},
                          Case{kWidth, 17999999, 18000000, false, 385},
                          // The owner lowered the range below the value.
                          Case{kWidth, 5000, 1000, false, 386}, Case{kWidth, 5000, 1000, true, 384},
                          // Narrower than its two margins: nothing to fill.
                          Case{10, 1000, 1000, false, -4}})
        EXPECT_EQ(CMProgress::FillLength(c.width, kMargin, c.pos, c.max, c.hovered), c.length)
            << c.pos << "/" << c.max << " width " << c.width << " hovered " << c.hovered;
}

TEST(SliderArithmetic, TrackIsTwoCapsAndAStretchedMiddle) {
    using Piece = CMProgress::Piece;
    // The 8-pixel track sits centred in the 20-pixel height at y = (20 − 8) / 2 = 6. Each cap
    // draws half the picture at half size, 60 source pixels into 30, and the middle stretches the
    // picture's centre half across 384 − 2 × 30 = 324.
    const auto pieces = CMProgress::TrackPieces(kWidth, kHeight, kMargin, QSize(120, 16));
    EXPECT_EQ(pieces[0], (Piece{XYWH(8, 6, 30, 8), XYWH(0, 0, 60, 16)}));
    EXPECT_EQ(pieces[1], (Piece{XYWH(38, 6, 324, 8), XYWH(30, 0, 60, 16)}));
    EXPECT_EQ(pieces[2], (Piece{XYWH(362, 6, 30, 8), XYWH(60, 0, 60, 16)}));
}

TEST(SliderArithmetic, ShortFillIsTwoHalvesLongFillIsCapsAndMiddle) {
    using Piece = CMProgress::Piece;
    struct Case {
        int length;
        std::vector<Piece> pieces;
    };
    const QSize picture(120, 16);
    // Up to 60, twice a 30-pixel cap, the fill is two halves of length / 2 each, taken from the
    // picture's two ends: 40 gives 20 + 20 from source 0–40 and 80–120. From 61 on a middle piece
    // appears, and the end cap finishes at 8 + length, 394 for 386. Zero and negative lengths draw
    // nothing.
    const Case cases[] = {
        {0, {}},
        {-4, {}},
        {1, {Piece{XYWH(8, 6, 0, 8), XYWH(0, 0, 0, 16)}, Piece{XYWH(8, 6, 0, 8), XYWH(120, 0, 0, 16)}}},
        {40, {Piece{XYWH(8, 6, 20, 8), XYWH(0, 0, 40, 16)}, Piece{XYWH(28, 6, 20, 8), XYWH(80, 0, 40, 16)}}},
        {60, {Piece{XYWH(8, 6, 30, 8), XYWH(0, 0, 60, 16)}, Piece{XYWH(38, 6, 30, 8), XYWH(60, 0, 60, 16)}}},
        {61,
         {Piece{XYWH(8, 6, 38, 8), XYWH(0, 0, 60, 16)}, Piece{XYWH(38, 6, 1, 8), XYWH(30, 0, 60, 16)},
          Piece{XYWH(39, 6, 30, 8), XYWH(60, 0, 60, 16)}}},
        {386,
         {Piece{XYWH(8, 6, 38, 8), XYWH(0, 0, 60, 16)}, Piece{XYWH(38, 6, 326, 8), XYWH(30, 0, 60, 16)},
          Piece{XYWH(364, 6, 30, 8), XYWH(60, 0, 60, 16)}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CMProgress::FillPieces(c.length, kHeight, kMargin, picture), c.pieces) << "length " << c.length;
}

TEST(SliderArithmetic, ThumbFollowsTheFillButStaysInsideTheSlider) {
    struct Case {
        int fillLength;
        Rect thumb;
    };
    // The thumb's left edge is m / 2 + fill length, so 0 gives 4 and 194 gives 198. It stops at
    // 400 − 16 = 384, where 4 + 384 = 388 would run past the slider. Its top is y = (20 − 16) / 2
    // = 2.
    for (const Case& c : {Case{0, XYWH(4, 2, 16, 16)}, Case{2, XYWH(6, 2, 16, 16)}, Case{194, XYWH(198, 2, 16, 16)},
                          Case{384, XYWH(384, 2, 16, 16)}})
        EXPECT_EQ(CMProgress::ThumbRect(c.fillLength, kWidth, kHeight, kMargin), c.thumb) << c.fillLength;
}

TEST(SliderArithmetic, ValueTextsByTipMode) {
    struct Case {
        int mode;
        uint32_t pos, max;
        const char* text;
    };
    // Mode 1 reads the value as milliseconds, with floored, unpadded seconds and minutes that
    // never roll into hours: 65000 is 1:5 and 3600000 is 60:0. Mode 2 floors the percentage: 32767
    // of 65535 is 49.99, shown as 49, and 4000000000 × 100 is beyond 32 bits yet still gives 95.
    for (const Case& c : {Case{0, 123, 1000, "123"}, Case{0, 3000000000u, 4000000000u, "3000000000"},
                          Case{1, 0, 1000, "0:0"}, Case{1, 59999, 100000, "0:59"}, Case{1, 65000, 100000, "1:5"},
                          Case{1, 3600000, 4000000, "60:0"}, Case{2, 32767, 65535, "49%"},
                          Case{2, 65535, 65535, "100%"}, Case{2, 4000000000u, 4200000000u, "95%"},
                          // No range yet: a press still sets a value, and its text must not divide by 0.
                          Case{2, 0, 0, "0%"}})
        EXPECT_EQ(CMProgress::ValueText(c.mode, c.pos, c.max), QString::fromLatin1(c.text))
            << "mode " << c.mode << " value " << c.pos;
}

TEST_F(SliderTest, SetPosRefusesValuesOutsideTheRange) {
    // An empty range refuses even 0. A refused value leaves the earlier 400 in place, and max
    // itself is accepted.
    slider.m_nMax = 0;
    EXPECT_FALSE(slider.SetPos(0));
    slider.m_nMax = 1000;
    EXPECT_TRUE(slider.SetPos(400));
    EXPECT_FALSE(slider.SetPos(1001));
    EXPECT_EQ(slider.GetPos(), 400u);
    EXPECT_TRUE(slider.SetPos(1000));
    EXPECT_EQ(slider.GetPos(), 1000u);
}

TEST_F(SliderTest, ClickPostsOneCommandOnReleaseWithTheNewValue) {
    uint32_t seenByOwner = 0;
    host.onCommand = [&] { seenByOwner = slider.GetPos(); };
    // x = 200 maps to 500 of 1000, per the arithmetic above.
    Press(slider, QPoint(200, 10));
    ASSERT_TRUE(host.Flush());
    EXPECT_TRUE(host.commands.empty()) << "nothing is posted before the release";
    Release(slider, QPoint(200, 10));
    ASSERT_TRUE(host.Flush());
    ASSERT_EQ(host.commands.size(), 1u);
    EXPECT_EQ(host.commands[0].wParam, WParam{kSliderId});
    EXPECT_EQ(host.commands[0].lParam, 0);
    // The owner's handler runs after the value is stored, so reading it there sees the press's
    // value.
    EXPECT_EQ(seenByOwner, 500u);

    // No press came before this release, so the value stays 500.
    Release(slider, QPoint(250, 10));
    ASSERT_TRUE(host.Flush());
    EXPECT_EQ(host.commands.size(), 1u) << "a release without a change posts nothing";
}

// The playing position is set twice a second from another thread, also while the user holds the
// thumb: it must not replace the chosen value, neither before the release nor before the owner
// has taken what the release reported. Leaving the slider gives it back to the playing position.
TEST_F(SliderTest, ThePointersValueIsHeldUntilTheOwnerTakesIt) {
    uint32_t takenByOwner = 0;
    // TakePos is what ends the hold; a handler that only read GetPos would leave SetPos refused.
    host.onCommand = [&] { takenByOwner = slider.TakePos(); };
    Press(slider, QPoint(200, 10));
    EXPECT_FALSE(slider.SetPos(900)) << "while pressed";
    Release(slider, QPoint(200, 10));
    EXPECT_FALSE(slider.SetPos(900)) << "between the release and the owner's answer";
    ASSERT_TRUE(host.Flush());
    ASSERT_EQ(host.commands.size(), 1u);
    EXPECT_EQ(takenByOwner, 500u);
    EXPECT_TRUE(slider.SetPos(900)) << "once taken";
    EXPECT_EQ(slider.GetPos(), 900u);

    Move(slider, QPoint(100, 10));
    // Leaving after a press, with no release, shows that the hold is dropped all the same.
    Press(slider, QPoint(100, 10));
    Leave(slider);
    EXPECT_TRUE(slider.SetPos(800)) << "a drag that left the slider holds nothing";
}

TEST_F(SliderTest, DragMovesTheValueAndReportsOnceOnRelease) {
    Move(slider, QPoint(100, 10));
    Press(slider, QPoint(100, 10));
    Move(slider, QPoint(200, 10), Qt::LeftButton);
    // x = 398 lies past the track end at 392, so the value clamps to 1000, and the tooltip shows
    // it as mode 0's plain number.
    Move(slider, QPoint(kWidth - 2, 10), Qt::LeftButton);
    EXPECT_EQ(slider.GetPos(), 1000u);
    EXPECT_EQ(slider.m_ToolTip.GetText(), QStringLiteral("1000"));
    Release(slider, QPoint(kWidth - 2, 10));
    ASSERT_TRUE(host.Flush());
    EXPECT_EQ(host.commands.size(), 1u);
}

TEST_F(SliderTest, LeavingEndsTheDragAndTheChangeWaitsForTheNextReleaseOnTheSlider) {
    Move(slider, QPoint(100, 10));
    Press(slider, QPoint(100, 10));
    Leave(slider);
    ASSERT_TRUE(host.Flush());
    EXPECT_TRUE(host.commands.empty());
    EXPECT_EQ(slider.m_bDragging, 0);

    Move(slider, QPoint(300, 10));
    // 239 comes from the press at x = 100: 92 × 1000 / 384 = 239.6, floored. The move to 300
    // without a button leaves it unchanged.
    EXPECT_EQ(slider.GetPos(), 239u) << "the value stays where the drag left it";
    Release(slider, QPoint(300, 10));
    ASSERT_TRUE(host.Flush());
    EXPECT_EQ(host.commands.size(), 1u);
}

TEST_F(SliderTest, TooltipShowsTheValueInItsMode) {
    slider.m_nTipMode = CMProgress::kTipMinutesSeconds;
    slider.m_nMax = 3600000;
    // x = 400 is past the track, so the press takes the full 3600000, shown as 60:0.
    Press(slider, QPoint(kWidth, 10));
    EXPECT_EQ(slider.m_ToolTip.GetText(), QStringLiteral("60:0"));
    Release(slider, QPoint(kWidth, 10));
}

TEST_F(SliderTest, FullFillEndsPastTheTrackUnlessHovered) {
    ASSERT_TRUE(slider.SetPos(1000));
    // Not hovered: 386 pixels from the track start at 8, 2 beyond the track's end at 392.
    EXPECT_EQ(PixelAt(393, 10), kFill);
    EXPECT_EQ(PixelAt(394, 10), kBackground);
    EXPECT_EQ(PixelAt(384, 2), kBackground) << "no thumb without the pointer";

    Hover(QPoint(50, 10));
    // Hovered, the fill is 384 long and ends at 391. The thumb's 2 × 2 corner starts at (384, 2),
    // the right limit ThumbRect allows.
    EXPECT_EQ(PixelAt(391, 10), kFill);
    EXPECT_EQ(PixelAt(392, 10), kBackground);
    EXPECT_EQ(PixelAt(384, 2), kThumb);
    EXPECT_EQ(PixelAt(383, 2), kBackground);
}

TEST_F(SliderTest, EmptyRangeDrawsTrackWithoutFillAndThumbAtHalfMargin) {
    slider.m_nMax = 0;
    Hover(QPoint(50, 10));
    // With max 0 the fill length is 0, so the track shows right from the margin, and the thumb
    // sits at m / 2 = 4.
    EXPECT_EQ(PixelAt(kMargin, 10), kTrack);
    EXPECT_EQ(PixelAt(kMargin + 1, 10), kTrack);
    EXPECT_EQ(PixelAt(kMargin / 2, 2), kThumb);
}

TEST_F(SliderTest, LeaveHidesTheThumb) {
    // The pointer at 50 hovers without pressing, so the value stays 0 and the thumb's left edge is
    // 4 + 2 = 6.
    Hover(QPoint(50, 10));
    ASSERT_EQ(PixelAt(6, 2), kThumb);  // fill length 2 at value 0
    Leave(slider);
    EXPECT_EQ(slider.m_bHover, 0);
    EXPECT_EQ(PixelAt(6, 2), kBackground);
}

TEST_F(SliderTest, MissingPicturesLeaveTheBackgroundAndTheSliderStillReports) {
    CMProgress bare;
    // The file is removed before this control's Create, which is when pictures are read; the
    // fixture's slider had already loaded its own.
    QFile::remove(QStringLiteral("images/strip1.png"));
    ASSERT_TRUE(bare.Create(IDD_MPROGRESS, &host));
    bare.m_nMax = 1000;
    bare.MoveWindow(0, 30, kWidth, kHeight);
    bare.ShowWindow(SW_SHOW);
    ASSERT_TRUE(bare.SetPos(500));
    const QImage shot = bare.grab().toImage();
    // At 500 of 1000 the fill covers x = 100 but not 300, and the track that would show at 300 is
    // absent.
    EXPECT_EQ(shot.pixel(100, 10), kFill);
    EXPECT_EQ(shot.pixel(300, 10), kBackground) << "the track that did not load";
    // The press at x = 10 picks a value other than 500, so the release has a change to report.
    Press(bare, QPoint(10, 10));
    Release(bare, QPoint(10, 10));
    ASSERT_TRUE(host.Flush());
    EXPECT_EQ(host.commands.size(), 1u);
}

TEST_F(SliderTest, PicturesNeverSetPaintNothing) {
    slider.m_pTrackImage.reset();
    QImage canvas = Solid(kWidth, kHeight, 0xFF123456);
    {
        QPainter painter(&canvas);
        // Only DrawChildren is passed, so Qt does not fill the widget's background first; the
        // canvas colour survives wherever the slider paints nothing.
        slider.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    // At value 0 the fill ends near x = 10, so x = 200 could only show the track.
    EXPECT_EQ(canvas.pixel(200, 10), 0xFF123456u);
}

TEST_F(SliderTest, Threads_SetPosFromWorkerWhileUiPaints) {
    std::atomic<bool> run{true};
    std::atomic<int> accepted{0};
    host.onCommand = [&] { slider.TakePos(); };
    std::thread worker([&] {
        // Stepping by 7 modulo 1200 also offers 1001 to 1199, which SetPos must refuse, so the
        // value never leaves the range of 1000.
        for (uint32_t i = 0; run; i = (i + 7) % 1200)
            if (slider.SetPos(i)) ++accepted;
    });
    for (int round = 0; round < 200; ++round) {
        // Each press is released ten rounds later, so the pointer's value holds through half the
        // rounds.
        if (round % 20 == 0) Press(slider, QPoint(round + 20, 10));
        if (round % 20 == 10) Release(slider, QPoint(round + 20, 10));
        slider.grab();
        QCoreApplication::processEvents();
    }
    // Half the rounds hold the pointer's value; once it is released and taken the worker's land.
    Release(slider, QPoint(220, 10));
    // PumpUntil runs the event loop, so the posted command reaches onCommand, whose TakePos lets
    // the worker's values in again.
    EXPECT_TRUE(PumpUntil([&] { return accepted.load() > 0; }));
    // The worker must stop and be joined before the fixture destroys the slider it writes to.
    run = false;
    worker.join();
    EXPECT_LE(slider.GetPos(), 1000u);
    QCoreApplication::processEvents();
}

TEST_F(SliderTest, Screenshots) {
    PictureFolder real;  // leaves the test pictures
    // These files overwrite the test pictures before Create reads them.
    const QString data = QStringLiteral(TELVANE_SOURCE_DIR "/data/images/");
    for (const char* name : {"strip1.png", "strip2.png", "slider.png"})
        real.Write(QString::fromLatin1(name), QImage(data + QString::fromLatin1(name)));
    CMProgress shown;
    ASSERT_TRUE(shown.Create(IDD_MPROGRESS, &host));
    shown.m_nMargin = kMargin;
    shown.m_nMax = 1000;
    shown.MoveWindow(0, 40, kWidth, kHeight);
    shown.ShowWindow(SW_SHOW);
    ASSERT_TRUE(shown.SetPos(300));
    QCoreApplication::processEvents();
    SaveShot(shown, QStringLiteral("slider-filled"));
    Move(shown, QPoint(150, 10));
    // The hover flag arrives a moment after the first move, as in Hover, so the shot waits for it.
    ASSERT_TRUE(PumpUntil([&] { return shown.m_bHover == 1; }));
    SaveShot(shown, QStringLiteral("slider-hovered"));
    Press(shown, QPoint(150, 10));
    Move(shown, QPoint(250, 10), Qt::LeftButton);
    SaveShot(shown, QStringLiteral("slider-dragging"));
    Release(shown, QPoint(250, 10));
}

}  // namespace
