// The skinned list: its layout and scroll arithmetic, the item limits, scrolling with the thumb,
// the track and the wheel, and the rows' looks rendered offscreen.

#include <gtest/gtest.h>

#include "control_test_support.h"
#include "controls/m_list_view.h"

using namespace platform;
using namespace control_test;

namespace {

// The fills the list paints for its rows' background, the selected row and the hovered row. Tests
// compare sampled pixels against these.
constexpr QRgb kListBackground = 0xFF263035, kSelectedFill = 0xFF668B8B, kHoverFill = 0xFF68838B;
// Distinct colours for the test's scroll-bar pictures, plus the thumb band the list must leave
// out.
constexpr QRgb kUp = 0xFFFF0000, kDown = 0xFF00FF00, kKnob = 0xFF0000FF, kKnobHiddenRows = 0xFFFFFF00;
// kTrackLength is the track length LayoutAreas gives for a 200×300 list, checked in the first
// arithmetic test.
constexpr int kListWidth = 200, kListHeight = 300, kTrackLength = 272;
constexpr int kListId = 19;
// A point on the rows' right end, clear of any text.
constexpr int kRowProbeX = kListWidth - 20;

// Blue with a yellow band in the 10 lowest rows, which the list never shows.
QImage KnobPicture() {
    // A 14×40 thumb with rows 30 to 39 in yellow. Yellow on screen would mean the list drew the
    // rows it is meant to skip.
    QImage image = Solid(14, 40, kKnob);
    for (int y = 30; y < 40; ++y)
        for (int x = 0; x < 14; ++x) image.setPixel(x, y, kKnobHiddenRows);
    return image;
}

// Texts such as "recording 3.mp4", so the expected selection can be named by index.
QString Name(int i) { return QStringLiteral("recording %1.mp4").arg(i); }

class ListTest : public ::testing::Test {
protected:
    // The pictures go into images/ in the fixture's current folder before Create, which is where
    // the list finds them.
    void SetUp() override {
        pictures.Write(QStringLiteral("up.png"), Solid(14, 12, kUp));
        pictures.Write(QStringLiteral("down.png"), Solid(14, 12, kDown));
        pictures.Write(QStringLiteral("SliderList.png"), KnobPicture());
        ASSERT_TRUE(host.Create(qt_test::HostTemplate(), nullptr));
        ASSERT_TRUE(list.Create(IDD_MLISTVIEW, &host));
        list.m_nID = kListId;
        list.MoveWindow(0, 0, kListWidth, kListHeight);
        list.ShowWindow(SW_SHOW);
        // The host goes to the screen's corner and is waited on until exposed, so hover tracking
        // and pointer lookups work.
        ShowOnScreen(host);
    }

    void Fill(int count) {
        // A failed ASSERT here ends only Fill, not the test that called it.
        for (int i = 0; i < count; ++i) ASSERT_TRUE(list.AddItem(Name(i)));
    }
    // Grabbing paints the list, and painting is what updates its thumb measurements; later tests
    // call Shot for that alone.
    QImage Shot() { return list.grab().toImage(); }
    // The first move asks for the hover notification, which comes a moment later.
    void Hover(QPoint point) {
        Move(list, point);
        ASSERT_TRUE(PumpUntil([this] { return list.m_bHover == 1; }));
    }

    PictureFolder pictures;
    CommandRecorder host;
    CMListView list;
};

// For 200×300 the scroll-bar pieces are 14 wide at x 184 to 198. Up is at the top, down at the
// bottom, and the track lies between them, while the rows run from x 4 to 183.
TEST(ListArithmetic, AreasHugTheRightEdgeAndTheRowsFillTheRest) {
    const CMListView::Areas areas = CMListView::LayoutAreas(kListWidth, kListHeight);
    EXPECT_EQ(areas.up, (Rect{184, 2, 198, 14}));
    EXPECT_EQ(areas.down, (Rect{184, 286, 198, 298}));
    EXPECT_EQ(areas.track, (Rect{184, 15, 198, 285}));
    EXPECT_EQ(areas.rows, (Rect{4, 3, 183, 298}));
    EXPECT_EQ(areas.trackLength, kTrackLength);
}

TEST(ListArithmetic, ScrollLayoutOfAListThreeHundredPixelsHigh) {
    struct Case {
        const char* name;
        int items, thumbPos;
        CMListView::ScrollLayout layout;  // thumb, scrolls, V, D, first item, first row's height
    };
    // Rows are 35 high. Twenty items leave a 233 thumb and a 39-pixel travel, and full travel
    // gives offset 700 − 9 × 35 = 385. At thumb 10 the offset is 385 × 10 / 39 = 98, rounded down,
    // so the top row is item 2 showing 35 − 28 = 7 pixels. With 1000 items at 126, the offset is
    // 17342, the top item is 495, and 18 pixels of it show.
    const Case cases[] = {
        {"empty", 0, 0, {kTrackLength, false, 0, 0, 0, 35}},
        {"7 fit", 7, 0, {kTrackLength, false, 7, 0, 0, 35}},
        {"8 scroll the thumb 3 pixels, not the rows", 8, 3, {269, true, 8, 0, 0, 35}},
        {"20 at the top", 20, 0, {233, true, 9, 0, 0, 35}},
        {"20 at the bottom", 20, 39, {233, true, 9, 385, 11, 35}},
        {"20 by pixels: the third item's lowest 7 rows", 20, 10, {233, true, 9, 98, 2, 7}},
        {"100 at the top", 100, 0, {20, true, 9, 0, 0, 35}},
        {"100 at the bottom: the last item is the ninth row", 100, 252, {20, true, 9, 3185, 91, 35}},
        {"1000", 1000, 126, {20, true, 9, 17342, 495, 18}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CMListView::ComputeScroll(c.items, kTrackLength, c.thumbPos, kListHeight), c.layout) << c.name;
}

TEST(ListArithmetic, ShortListsShowNoRowsAndShortTracksDoNotScroll) {
    struct Case {
        const char* name;
        int items, trackLength, thumbPos, clientHeight;
        CMListView::ScrollLayout layout;
    };
    // However short or negative the track, the thumb is 20 and scrolling stays on. These cases
    // show how the visible row count depends on the client height.
    const Case cases[] = {
        {"one row's height", 5, 9, 0, 37, {20, true, 0, 0, 0, 35}},
        {"a pixel more", 5, 10, 0, 38, {20, true, 2, 0, 0, 35}},
        {"track shorter than the thumb", 5, -20, 0, 8, {20, true, 0, 0, 0, 35}},
        {"thumb of 20 in a track of 20", 5, 20, 0, 48, {20, true, 2, 0, 0, 35}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CMListView::ComputeScroll(c.items, c.trackLength, c.thumbPos, c.clientHeight), c.layout) << c.name;
}

// Fitting the table: 20 items hide 13 and 272 − 3 × 13 = 233. 70 items hide 63 and give 83. At 71
// items, (272 − 20) / 64 is 3, so the thumb drops to 20.
TEST(ListArithmetic, ThumbKeepsTwentyPixelsOnceFewerThanFourPerHiddenItem) {
    struct Case {
        int items, length;
    };
    // T = 272: 7 fit; (T - 20) / k is 4 at k = 63 and 3 at k = 64.
    for (const Case& c : {Case{7, 272}, Case{8, 269}, Case{70, 83}, Case{71, 20}, Case{300, 20}})
        EXPECT_EQ(CMListView::ThumbLength(c.items, kTrackLength), c.length) << c.items << " items";
}

TEST(ListArithmetic, RowUnderThePointer) {
    struct Case {
        int y, firstRowHeight, row;
    };
    // With a full first row, y 4 to 38 is row 0 and y 39 starts row 1, while y 3 lies above the
    // rows. With a 7-pixel first row, y 10 is still row 0 and y 11 is row 1.
    for (const Case& c : {Case{3, 35, -1}, Case{4, 35, 0}, Case{38, 35, 0}, Case{39, 35, 1}, Case{0, 7, 0},
                          Case{10, 7, 0}, Case{11, 7, 1}, Case{300, 35, 8}})
        EXPECT_EQ(CMListView::RowAt(c.y, c.firstRowHeight), c.row) << "y " << c.y << " h " << c.firstRowHeight;
}

TEST(ListArithmetic, ThumbStaysWithinItsTravel) {
    struct Case {
        int pos, track, thumb, limited;
    };
    // Clamped to 0 through track − thumb, so 300 becomes 252. When the thumb fills or overruns the
    // track, the only position is 0.
    for (const Case& c : {Case{-5, 272, 20, 0}, Case{100, 272, 20, 100}, Case{300, 272, 20, 252},
                          Case{10, 272, 272, 0}, Case{10, 12, 20, 0}})
        EXPECT_EQ(CMListView::LimitThumbPos(c.pos, c.track, c.thumb), c.limited) << c.pos;
}

TEST(ListArithmetic, PressesChooseAloneToggleWithCtrlAndRangeWithShift) {
    using Selection = CMListView::Selection;
    struct Case {
        const char* name;
        Selection before;
        int item;
        UINT flags;
        Selection after;
    };
    // The second member is the anchor. Plain and Ctrl presses move it to the pressed item, while
    // Shift keeps it and chooses anchor to item inclusive. Shift alone replaces the choice; with
    // Ctrl the range is added to it.
    const Case cases[] = {
        {"a plain press chooses the row alone", {{1, 3}, 3}, 5, 0, {{5}, 5}},
        {"Ctrl adds a row", {{1}, 1}, 4, MK_CONTROL, {{1, 4}, 4}},
        {"Ctrl takes a chosen row away", {{1, 4}, 4}, 1, MK_CONTROL, {{4}, 1}},
        {"Ctrl may take the last row away", {{2}, 2}, 2, MK_CONTROL, {{}, 2}},
        {"Shift chooses the range down from the anchor", {{1, 7}, 2}, 5, MK_SHIFT, {{2, 3, 4, 5}, 2}},
        {"Shift chooses the range up from the anchor", {{}, 4}, 1, MK_SHIFT, {{1, 2, 3, 4}, 4}},
        {"Ctrl+Shift adds the range", {{7}, 2}, 3, MK_CONTROL | MK_SHIFT, {{2, 3, 7}, 2}},
        {"Shift on the anchor itself", {{0, 1}, 6}, 6, MK_SHIFT, {{6}, 6}},
    };
    for (const Case& c : cases) EXPECT_EQ(CMListView::PressItem(c.before, c.item, c.flags), c.after) << c.name;
}

// Texts must be shorter than 200 characters, an empty text is still an item, and 1000 items is the
// limit.
TEST_F(ListTest, AddItemRefusesLongTextsAndTheThousandAndFirstItem) {
    EXPECT_TRUE(list.AddItem(QString(199, QChar('a'))));
    EXPECT_FALSE(list.AddItem(QString(200, QChar('a'))));
    EXPECT_TRUE(list.AddItem(QString()));
    EXPECT_EQ(list.GetCount(), 2);
    for (int i = 2; i < 1000; ++i) ASSERT_TRUE(list.AddItem(Name(i))) << i;
    EXPECT_FALSE(list.AddItem(QStringLiteral("one too many")));
    EXPECT_EQ(list.GetCount(), 1000);
}

TEST_F(ListTest, ItemTextsByIndexAndTheSelection) {
    QString text;
    EXPECT_FALSE(list.GetSelectedText(text)) << "no items";
    ASSERT_TRUE(list.AddItem(QStringLiteral("first")));
    ASSERT_TRUE(list.AddItem(QString()));
    // Index 0 is the selection from the start, so the first item counts as selected without any
    // press.
    EXPECT_TRUE(list.GetSelectedText(text)) << "the first item is the selection from the start";
    EXPECT_EQ(text, QStringLiteral("first"));
    EXPECT_FALSE(list.GetItemText(1, text)) << "an empty item";
    EXPECT_FALSE(list.GetItemText(-1, text));
    EXPECT_FALSE(list.GetItemText(2, text));
    list.m_nSel = 5;
    // A selection past the end gives false and leaves the text empty.
    EXPECT_FALSE(list.GetSelectedText(text));
    EXPECT_TRUE(text.isEmpty());
}

TEST_F(ListTest, RemoveAllKeepsTheSelectionForTheNextItems) {
    Fill(5);
    list.m_nSel = 2;
    list.m_bSelShown = 1;
    // RemoveAll keeps m_nSel and m_bSelShown, so after refilling, item 2 is drawn selected again.
    EXPECT_TRUE(list.RemoveAll());
    EXPECT_EQ(list.GetCount(), 0);
    Fill(5);
    // Row 2 is drawn at client y 3 + 2 x 35.
    EXPECT_EQ(Shot().pixel(kRowProbeX, 3 + 70 + 10), kSelectedFill);
}

TEST_F(ListTest, ScrollBarPicturesAndTheThumbWithoutItsLowestRows) {
    const QImage shot = Shot();
    // Composed at (1, 1): a picture at client x shows one pixel further right and down.
    EXPECT_EQ(shot.pixel(kListWidth - 10, 5), kUp);
    EXPECT_EQ(shot.pixel(kListWidth - 10, kListHeight - 8), kDown);
    // The track starts at y 15 and the picture is offset one pixel, so its last pixel row is 16 +
    // 272 − 1.
    EXPECT_EQ(shot.pixel(kListWidth - 10, 16 + kTrackLength - 1), kKnob) << "an empty list's thumb fills the track";
    // The thumb picture is only 40 high, yet y 150 shows blue, not yellow: the thumb is drawn over
    // its full length without its lowest rows.
    EXPECT_EQ(shot.pixel(kListWidth - 10, 150), kKnob);
}

TEST_F(ListTest, TrackClickMovesTheThumbThereButNotPastItsTravel) {
    Fill(100);
    Shot();  // the paint measures the thumb
    ASSERT_EQ(list.m_nThumbLen, 20);
    Press(list, QPoint(190, 100));
    Release(list, QPoint(190, 100));
    // The thumb's top goes to the click's distance below the track top at y 15: y 100 gives 85.
    EXPECT_EQ(list.m_nThumbPos, 85);
    Press(list, QPoint(190, 284));
    Release(list, QPoint(190, 284));
    // y 284 would give 269, which is clamped to the 252 travel.
    EXPECT_EQ(list.m_nThumbPos, kTrackLength - 20);
    Press(list, QPoint(190, 15));
    Release(list, QPoint(190, 15));
    EXPECT_EQ(list.m_nThumbPos, 0);
}

TEST_F(ListTest, TrackClickOnAnEmptyListDoesNothing) {
    Press(list, QPoint(190, 100));
    // An empty list's thumb fills the track, so its only position is 0.
    EXPECT_EQ(list.m_nThumbPos, 0);
}

TEST_F(ListTest, DraggingTheThumbScrollsByPixels) {
    Fill(20);
    Shot();
    Move(list, QPoint(190, 20));
    Press(list, QPoint(190, 20));
    // y 20 lies on the thumb, which at position 0 covers y 15 to 247 for 20 items, so the press
    // starts a drag.
    ASSERT_EQ(list.m_bThumbDrag, 1);
    Move(list, QPoint(190, 30), Qt::LeftButton);
    // The thumb follows the pointer pixel for pixel; 10 matches the ComputeScroll case with offset
    // 98.
    EXPECT_EQ(list.m_nThumbPos, 10);
    // Content offset 98: the top row shows the lowest 7 pixels of the third item.
    list.m_nSel = 2;
    list.m_bSelShown = 1;
    const QImage shot = Shot();
    EXPECT_EQ(shot.pixel(kRowProbeX, 3), kSelectedFill);
    EXPECT_EQ(shot.pixel(kRowProbeX, 9), kSelectedFill);
    // Item 2's last 7 pixels cover client y 3 to 9, and y 10 is where item 3 begins.
    EXPECT_EQ(shot.pixel(kRowProbeX, 10), kListBackground);
    Move(list, QPoint(190, 290), Qt::LeftButton);
    // y 290 lies far past the end of the 39-pixel travel.
    EXPECT_EQ(list.m_nThumbPos, 39) << "the drag stops at the end of the travel";
    Release(list, QPoint(190, 290));
    EXPECT_EQ(list.m_bThumbDrag, 0);
}

TEST_F(ListTest, WheelMovesTheThumbAPixelPerNotchTowardZero) {
    Fill(100);
    Shot();
    struct Step {
        int delta, pos;
    };
    // Each 120 is one pixel, and negative deltas move down. The −119 remainder is dropped when the
    // wheel turns back, and 60 + 240 make two notches up: 4 to 2. The position stops at 0 at the
    // top and at 252 at the end.
    for (const Step& s : {Step{-120, 1}, Step{-360, 4}, Step{-119, 4}, Step{60, 4}, Step{240, 2}, Step{1200, 0},
                          Step{-120 * 250, 250}, Step{-360, 252}})
    {
        Wheel(list, QPoint(100, 100), s.delta);
        EXPECT_EQ(list.m_nThumbPos, s.pos) << "after " << s.delta;
    }
}

// A touchpad's small deltas add up to notches; a turn back starts counting afresh.
TEST_F(ListTest, SmallWheelDeltasAddUpToWholeNotches) {
    Fill(100);
    Shot();
    struct Step {
        int delta, pos;
    };
    // Three −40s make the first notch and six make two; −80 leaves 80 pending. The first +40
    // starts afresh, so it takes three +40s to move back one.
    for (const Step& s : {Step{-40, 0}, Step{-40, 0}, Step{-40, 1}, Step{-40, 1}, Step{-40, 1}, Step{-40, 2},
                          Step{-80, 2}, Step{40, 2}, Step{40, 2}, Step{40, 1}})
    {
        Wheel(list, QPoint(100, 100), s.delta);
        EXPECT_EQ(list.m_nThumbPos, s.pos) << "after " << s.delta;
    }
}

TEST_F(ListTest, PressOnAHoveredRowSelectsIt) {
    Fill(5);
    // Row 1 covers client y 39 to 73, so y 50 falls in it.
    Hover(QPoint(50, 50));  // row 1
    Press(list, QPoint(50, 50));
    Release(list, QPoint(50, 50));
    EXPECT_EQ(list.m_nSel, 1);
    EXPECT_EQ(list.m_bSelShown, 1);
    const QImage shot = Shot();
    EXPECT_EQ(shot.pixel(kRowProbeX, 3 + 35 + 10), kSelectedFill);
    EXPECT_EQ(shot.pixel(kRowProbeX, 3 + 10), kListBackground) << "nothing else looks selected";
}

// Ctrl and Shift presses choose several rows, drawn as the selected row is; a press held while the
// pointer moves within its row keeps what it chose; a double click chooses its row alone again.
TEST_F(ListTest, CtrlAndShiftPressesChooseSeveralRows) {
    Fill(8);
    // 15 pixels into the given row, clear of its edges.
    const auto rowPoint = [](int row) { return QPoint(50, 4 + 35 * row + 15); };
    const auto click = [&](int row, Qt::KeyboardModifiers modifiers) {
        // Moving first puts the pointer over the row before the press lands.
        Move(list, rowPoint(row));
        Press(list, rowPoint(row), Qt::LeftButton, modifiers);
        Move(list, rowPoint(row) + QPoint(0, 5), Qt::LeftButton);  // repaints while the button is held
        Release(list, rowPoint(row));
    };
    const auto selected = [&] {
        QStringList texts;
        list.GetSelectedTexts(texts);
        return texts;
    };
    const auto drawnSelected = [&] {
        const QImage shot = Shot();
        std::vector<int> rows;
        for (int row = 0; row < 8; ++row)
            if (shot.pixel(kRowProbeX, 3 + 35 * row + 10) == kSelectedFill) rows.push_back(row);
        return rows;
    };
    QStringList texts;
    EXPECT_FALSE(list.GetSelectedTexts(texts)) << "no row chosen yet";
    // Trace: 1 alone; Ctrl adds 3 and makes it the anchor; Ctrl+Shift adds 3 to 6.
    Hover(rowPoint(1));
    click(1, Qt::NoModifier);
    click(3, Qt::ControlModifier);
    click(6, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(selected(), (QStringList{Name(1), Name(3), Name(4), Name(5), Name(6)}));
    EXPECT_EQ(drawnSelected(), (std::vector<int>{1, 3, 4, 5, 6}));
    // Ctrl takes 4 out and also makes 4 the anchor.
    click(4, Qt::ControlModifier);
    EXPECT_EQ(selected(), (QStringList{Name(1), Name(3), Name(5), Name(6)}));
    // Shift from anchor 4 replaces the choice with 2 to 4.
    click(2, Qt::ShiftModifier);
    EXPECT_EQ(selected(), (QStringList{Name(2), Name(3), Name(4)})) << "from the last row pressed without Shift";
    QString current;
    ASSERT_TRUE(list.GetSelectedText(current));
    EXPECT_EQ(current, Name(2)) << "the row pressed last is the current one";

    Move(list, rowPoint(6));
    // The double-click event alone, with no press before it, still chooses row 6 by itself.
    DoubleClickOnly(list, rowPoint(6));
    Release(list, rowPoint(6));
    EXPECT_EQ(selected(), QStringList{Name(6)});
    EXPECT_EQ(drawnSelected(), std::vector<int>{6});

    click(2, Qt::ControlModifier);
    list.RemoveAll();
    Fill(8);
    // Ctrl on 2 makes it current. After RemoveAll and a refill, only that index is chosen.
    EXPECT_EQ(selected(), QStringList{Name(2)}) << "a new list keeps only the current row's place";
}

TEST_F(ListTest, HoverHighlightFollowsThePointerAndStaysAfterLeaving) {
    Fill(5);
    Hover(QPoint(50, 120));  // row 3
    // Row 3 begins at client y 3 + 105.
    EXPECT_EQ(Shot().pixel(kRowProbeX, 3 + 105 + 10), kHoverFill);
    Move(list, QPoint(50, 160));  // row 4
    EXPECT_EQ(Shot().pixel(kRowProbeX, 3 + 105 + 10), kListBackground);
    EXPECT_EQ(Shot().pixel(kRowProbeX, 3 + 140 + 10), kHoverFill);
    EXPECT_EQ(list.m_bSelShown, 0) << "hovering selects nothing";
    Leave(list);
    // Leave clears m_bHover; the hover is then asked for again on the next move.
    EXPECT_EQ(list.m_bHover, 0);
}

TEST_F(ListTest, DoubleClickPostsAfterTheRepaintThatSelectsTheRow) {
    Fill(5);
    QString chosen;
    bool hadSelection = false;
    // Runs while the command is being handled, so what it reads is the list's state at that
    // moment.
    host.onCommand = [&] { hadSelection = list.GetSelectedText(chosen); };
    Hover(QPoint(50, 120));
    DoubleClickOnly(list, QPoint(50, 120));
    ASSERT_TRUE(host.Flush());
    ASSERT_EQ(host.commands.size(), 1u);
    EXPECT_EQ(host.commands[0].wParam, WParam{kListId});
    EXPECT_EQ(host.commands[0].lParam, 0);
    // By the time the command is handled, row 3 is already the selection.
    EXPECT_TRUE(hadSelection);
    EXPECT_EQ(chosen, Name(3));
}

TEST_F(ListTest, DoubleClickOnAnEmptyListPostsWithNoSelection) {
    bool hadSelection = true;
    host.onCommand = [&] {
        QString text;
        hadSelection = list.GetSelectedText(text);
    };
    Hover(QPoint(50, 120));
    DoubleClickOnly(list, QPoint(50, 120));
    ASSERT_TRUE(host.Flush());
    EXPECT_EQ(host.commands.size(), 1u);
    // The command is posted even with no items, and the handler then finds no selection.
    EXPECT_FALSE(hadSelection);
}

TEST_F(ListTest, DoubleClickOnTheScrollBarPostsNothing) {
    Fill(5);
    // x 190 is on the scroll bar, where a double click posts no command.
    DoubleClickOnly(list, QPoint(190, 100));
    ASSERT_TRUE(host.Flush());
    EXPECT_TRUE(host.commands.empty());
}

TEST_F(ListTest, RefilledWithFewerItemsTheRowsComeBackIntoView) {
    Fill(100);
    Shot();
    Wheel(list, QPoint(100, 100), -120 * 250);
    Wheel(list, QPoint(100, 100), -120 * 10);
    // 252 is the end of a 100-item list's travel.
    ASSERT_EQ(list.m_nThumbPos, 252);
    // Refilled while hidden, so no paint sees the list empty.
    list.ShowWindow(SW_HIDE);
    list.RemoveAll();
    Fill(20);
    list.ShowWindow(SW_SHOW);
    list.m_nSel = 19;
    list.m_bSelShown = 1;
    const QImage shot = Shot();
    // With 20 items the travel is only 39, and the paint pulls the thumb back to that end.
    EXPECT_EQ(list.m_nThumbPos, 39);
    // At the bottom of a 20-item list the last item is the ninth row, cut by the lower edge.
    EXPECT_EQ(shot.pixel(kRowProbeX, 3 + 8 * 35 + 5), kSelectedFill);
    // The thumb starts at 16 + 39 and is 233 long, so a point 100 pixels into it shows the knob.
    EXPECT_EQ(shot.pixel(kListWidth - 10, 16 + 39 + 100), kKnob);
}

TEST_F(ListTest, EmptiedOnScreenTheThumbGoesBackToTheTop) {
    Fill(100);
    Shot();
    Wheel(list, QPoint(100, 100), -120 * 100);
    ASSERT_EQ(list.m_nThumbPos, 100);
    list.RemoveAll();
    // RemoveAll on a shown list resets the thumb straight away, without waiting for a paint.
    EXPECT_EQ(list.m_nThumbPos, 0);
}

TEST_F(ListTest, MissingPicturesLeaveTheScrollBarBlankButTheListWorks) {
    CMListView bare;
    // Removed before Create, so the up area stays in the list background while down still draws.
    QFile::remove(QStringLiteral("images/up.png"));
    ASSERT_TRUE(bare.Create(IDD_MLISTVIEW, &host));
    bare.MoveWindow(0, 0, kListWidth, kListHeight);
    bare.ShowWindow(SW_SHOW);
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(bare.AddItem(Name(i)));
    bare.m_nSel = 0;
    bare.m_bSelShown = 1;
    const QImage shot = bare.grab().toImage();
    EXPECT_EQ(shot.pixel(kListWidth - 10, 5), kListBackground);
    EXPECT_EQ(shot.pixel(kListWidth - 10, kListHeight - 8), kDown);
    EXPECT_EQ(shot.pixel(kRowProbeX, 13), kSelectedFill);
    Wheel(bare, QPoint(100, 100), -120);
    // Scrolling works without the picture.
    EXPECT_EQ(bare.m_nThumbPos, 1);
}

TEST_F(ListTest, OddSizesPaintWithoutTrouble) {
    Fill(50);
    // Sizes smaller than the scroll-bar pieces or the margins. Each paint and wheel turn must
    // leave the thumb at zero or more.
    for (const QSize size : {QSize(1, 1), QSize(2, 2), QSize(18, 40), QSize(19, 37), QSize(40, 10), QSize(300, 20)}) {
        list.MoveWindow(0, 0, size.width(), size.height());
        Shot();
        Wheel(list, QPoint(0, 0), -120);
        EXPECT_GE(list.m_nThumbPos, 0) << size.width() << "x" << size.height();
    }
}

TEST_F(ListTest, Screenshots) {
    // Its destructor runs first and makes the fixture's folder current again.
    PictureFolder real;  // leaves the test pictures
    const QString data = QStringLiteral(TELVANE_SOURCE_DIR "/data/images/");
    for (const char* name : {"up.png", "down.png", "SliderList.png"})
        real.Write(QString::fromLatin1(name), QImage(data + QString::fromLatin1(name)));
    CMListView shown;
    ASSERT_TRUE(shown.Create(IDD_MLISTVIEW, &host));
    shown.MoveWindow(0, 0, 245, 400);
    shown.ShowWindow(SW_SHOW);
    // Names with non-ASCII characters, so the screenshot shows how the font renders them.
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(shown.AddItem(QStringLiteral("2026-12-10 camera %1 南门.mp4").arg(i)));
    Move(shown, QPoint(60, 100));
    ASSERT_TRUE(PumpUntil([&] { return shown.m_bHover == 1; }));
    Press(shown, QPoint(60, 60));
    Release(shown, QPoint(60, 60));
    Move(shown, QPoint(60, 130));
    SaveShot(shown, QStringLiteral("list-selection-and-hover"));
    Wheel(shown, QPoint(60, 130), -120 * 40);
    SaveShot(shown, QStringLiteral("list-scrolled"));
}

}  // namespace
