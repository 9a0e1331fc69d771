// The camera grid's arithmetic and rules: where the tiles lie, how the recorders' clocks lay the
// files on one line, which files are one camera's, what the grid's moment is and what each tile
// does next to keep in step with it.

#include <gtest/gtest.h>

#include "panels/grid_layout.h"
#include "shell/camera_runs.h"
#include "shell/grid_clock.h"
#include "shell/grid_figures.h"
#include "shell/grid_rules.h"

namespace {

using platform::Rect;

TEST(GridLayout, TilesAreSharedOutRowByRowAndCoverThePaneExactly) {
    struct Case {
        int tiles;
        int side;
    };
    // The expected sides are the smallest square that holds the tiles: 5 tiles need 3 x 3 and 10
    // need 4 x 4. Zero tiles still give a side of 1, and 20 tiles stop at 4, the largest side
    // these cases reach.
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{4, 2}, Case{5, 3}, Case{9, 3}, Case{10, 4}, Case{16, 4}, Case{20, 4}}) {
        EXPECT_EQ(GridSide(c.tiles), c.side) << c.tiles;
    }
    // 701 split three ways is 233 with 2 left over, and 401 is 133 with 2 left over. The edge
    // checks below pass only if those spare pixels go to some cells and are neither dropped nor
    // shared by two cells.
    const Rect pane{10, 20, 711, 421};  // 701 x 401: not divisible by three
    const std::vector<Rect> cells = GridCellRects(9, pane);
    ASSERT_EQ(cells.size(), 9u);
    EXPECT_EQ(cells[0].left, pane.left);
    EXPECT_EQ(cells[0].top, pane.top);
    EXPECT_EQ(cells[8].right, pane.right);
    EXPECT_EQ(cells[8].bottom, pane.bottom);
    // Cells come back row by row. A cell not in the last column (i % 3 != 2) must meet its right
    // neighbour i + 1, and a cell not in the last row (i < 6) must meet the cell below it, i + 3.
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i % 3 != 2) {
            EXPECT_EQ(cells[i].right, cells[i + 1].left) << i;
        }
        if (i < 6) {
            EXPECT_EQ(cells[i].bottom, cells[i + 3].top) << i;
        }
    }
    // Twenty tiles overflow the 4 x 4 grid, so only 16 cells are laid out and the tiles past the
    // sixteenth get none.
    EXPECT_EQ(GridCellRects(20, pane).size(), 16u);
}

TEST(GridClock, FilesLieOnTheLineByTheirClocks) {
    const RecordedClock at10h{ClockKind::DateTime, 1'765'360'800'000};
    const auto later = [&](int64_t ms) { return RecordedClock{ClockKind::DateTime, at10h.startMs + ms}; };
    // The spans come back in the order the files were given, not sorted by start. The line starts
    // at the earliest clocked file, here at10h. The file with an empty clock is placed at offset
    // 0, and its 4000 ms end does not lengthen the line: the end stays at 20000 + 1000 = 21000.
    const GridLine line = LayGridLine({{later(3000), 10000}, {at10h, 5000}, {later(20000), 1000}, {RecordedClock{}, 4000}});
    EXPECT_EQ(line.start.startMs, at10h.startMs);
    ASSERT_EQ(line.spans.size(), 4u);
    EXPECT_EQ(line.spans[0].offsetMs, 3000);
    EXPECT_EQ(line.spans[1].offsetMs, 0);
    EXPECT_EQ(line.spans[2].offsetMs, 20000);
    EXPECT_EQ(line.spans[3].offsetMs, 0) << "no clock: from the grid's start";
    EXPECT_EQ(line.lengthMs, 21000) << "from the earliest start to the latest end, gaps included";

    // Offset 3000 and duration 10000 give footage over [3000, 13000), with the end left out. A
    // grid moment maps into the file by subtracting the offset, so 4000 - 3000 = 1000.
    const GridTileSpan& late = line.spans[0];
    EXPECT_FALSE(late.HasFootageAt(2999));
    EXPECT_TRUE(late.HasFootageAt(3000));
    EXPECT_FALSE(late.HasFootageAt(13000));
    EXPECT_EQ(late.FilePositionAt(4000), 1000);

    // The first file's time-of-day clock is 36,000,000 ms into its day. The second file carries a
    // full date, so it gets no offset of its own against that line.
    const GridLine mixed = LayGridLine({{RecordedClock{ClockKind::TimeOfDay, 36'000'000}, 1000}, {at10h, 1000}});
    EXPECT_EQ(mixed.spans[1].offsetMs, 0) << "a full date cannot be placed beside a time of day";
}

// A span index of -1 means no file of the run covers the moment. Between 5500 and 6000 both the
// second and third files cover it, and the cases expect the earlier file to keep the moment until
// its own end at 6000.
TEST(GridClock, ARunShowsTheFileThatCoversTheMomentAndGapsBetweenItsFiles) {
    // 1-4 s, 4-6 s (its first 0.5 s overlaps the next), 5.5-8 s, then nothing up to the line's 10 s.
    const std::vector<GridTileSpan> run{{1000, 3000}, {4000, 2000}, {5500, 2500}};
    struct Case {
        int64_t gridMs;
        int span;
    };
    for (const Case c : {Case{0, -1}, Case{999, -1}, Case{1000, 0}, Case{3999, 0}, Case{4000, 1}, Case{5700, 1},
                         Case{6000, 2}, Case{7999, 2}, Case{8000, -1}}) {
        EXPECT_EQ(RunSpanAt(run, c.gridMs), c.span) << c.gridMs;
    }
    // The gaps are spans over the parts of [0, 10000) that no file covers: before the first file
    // and after the last one ends at 8000. Files that touch at 4000 or overlap at 5500 leave no
    // gap between them.
    const std::vector<GridTileSpan> gaps = RunGaps(run, 10000);
    ASSERT_EQ(gaps.size(), 2u);
    EXPECT_EQ(gaps[0].offsetMs, 0);
    EXPECT_EQ(gaps[0].EndMs(), 1000);
    EXPECT_EQ(gaps[1].offsetMs, 8000);
    EXPECT_EQ(gaps[1].EndMs(), 10000);
    EXPECT_TRUE(RunGaps({{0, 10000}}, 10000).empty());
}

// Per the cases, PastSharedGap returns the moment itself while any camera has footage there.
// Otherwise it returns the earliest later start of footage in any run, or the line's length when
// none follows.
TEST(GridClock, AGapEveryCameraSharesIsPassedOverAtOnceToTheNextFootageOfAny) {
    // Camera 1: hourly files 0-2 min and 60-62 min; camera 2: 30-31 min, and an empty file at 45 min.
    constexpr int64_t kMinute = 60'000;
    // Each span is {offset on the line, duration}, both in ms.
    const std::vector<GridTileSpan> camera1{{0, 2 * kMinute}, {60 * kMinute, 2 * kMinute}};
    // The second file of camera 2 has a duration of 0. At 31 minutes the expected answer skips its
    // 45-minute start and goes on to camera 1 at 60 minutes.
    const std::vector<GridTileSpan> camera2{{30 * kMinute, kMinute}, {45 * kMinute, 0}};
    const int64_t length = 62 * kMinute;
    struct Case {
        const char* what;
        std::vector<std::vector<GridTileSpan>> runs;
        int64_t gridMs;
        int64_t expected;
    };
    const Case cases[] = {
        {"in footage", {camera1}, kMinute, kMinute},
        {"a camera's gap between its files", {camera1}, 2 * kMinute, 60 * kMinute},
        {"deep in the gap", {camera1}, 59 * kMinute, 60 * kMinute},
        {"the other camera has footage", {camera1, camera2}, 30 * kMinute, 30 * kMinute},
        {"to the other camera's footage first", {camera1, camera2}, 2 * kMinute, 30 * kMinute},
        {"an empty file is no footage", {camera1, camera2}, 31 * kMinute, 60 * kMinute},
        {"the line's end", {camera1}, length, length},
        {"nothing follows: the line's end", {{{0, kMinute}}}, 2 * kMinute, length},
    };
    for (const Case& c : cases) EXPECT_EQ(PastSharedGap(c.runs, c.gridMs, length), c.expected) << c.what;
}

// The key replaces the name's time stamp with a single *. It keeps everything before and after the
// stamp, including the separator and the extension. A name with no stamp, or one that is only a
// stamp, gives an empty key.
TEST(CameraRuns, TheCameraIsTheNameWithoutItsTimeStamp) {
    struct Case {
        const char* name;
        const char* key;
    };
    // In the dotted-number case, the leading digits and dots stay in the key, while two stamps in
    // a row joined by _ collapse into one *.
    for (const Case c : {Case{"ch01_20261211100000.rec", "ch01_*.rec"}, Case{"ch01_20261211110000.rec", "ch01_*.rec"},
                         Case{"ch02_20261211100000.rec", "ch02_*.rec"},
                         Case{"cam1_2026-12-11_10-00-00.mp4", "cam1_*.mp4"},
                         Case{"2026-12-11T10.00.00_front.mkv", "*_front.mkv"},
                         Case{"192.168.1.64_01_20261211100000_20261211110000.mp4", "192.168.1.64_01_*.mp4"},
                         Case{"cam1.rec", ""}, Case{"door.avi", ""}, Case{"10-00-00.rec", ""}}) {
        EXPECT_EQ(CameraNameKey(QString::fromUtf8(c.name)).toStdString(), c.key) << c.name;
    }
}

namespace {

// A file of the given length that starts startSecond seconds after kTenOClockMs on a full-date
// clock. The same base value is used as at10h above. The width defaults to 640, and the last field
// is a fixed 360.
CameraFile Recorded(const char* path, int64_t startSecond, int64_t seconds, int width = 640) {
    constexpr int64_t kTenOClockMs = 1'765'360'800'000;
    return {QString::fromUtf8(path), RecordedClock{ClockKind::DateTime, kTenOClockMs + startSecond * 1000}, seconds * 1000,
            width, 360};
}

// Each inner list holds indices into files and forms one camera's run, listed in time order. By
// default only names with a time stamp can join files into one run.
std::vector<std::vector<int>> Runs(const std::vector<CameraFile>& files, RunNaming naming = RunNaming::StampedNamesOnly) {
    return GroupCameraRuns(files, naming);
}

}  // namespace

// twoCameras holds indices 0 and 2 for ch01 and 1 and 3 for ch02. The expected {2, 0} puts the
// file at 0 s ahead of the one at 3599 s, even though it was given later. That second file starts
// 1 s before the first ends, and the two still form one run.
TEST(CameraRuns, FilesOfOneCameraThatFollowOnAreOneRunAndCamerasSideBySideAreNot) {
    using Runs_ = std::vector<std::vector<int>>;
    // Two cameras, two hours each, given out of order; the second hour of camera 1 begins a
    // moment before its first ended.
    const std::vector<CameraFile> twoCameras{
        Recorded("/d/ch01_20251210110000.rec", 3599, 3600), Recorded("/d/ch02_20251210100000.rec", 0, 3600),
        Recorded("/d/ch01_20251210100000.rec", 0, 3600), Recorded("/d/ch02_20251210120000.rec", 7200, 3600)};
    EXPECT_EQ(Runs(twoCameras), (Runs_{{2, 0}, {1, 3}})) << "a gap of an hour is still the camera's run";

    // These files overlap by 30 s (0-60 s and 30-90 s), against 1 s in the case above, and here
    // the overlap splits them.
    EXPECT_EQ(Runs({Recorded("/d/ch01_20251210100000.rec", 0, 60), Recorded("/d/ch01_20251210100030.rec", 30, 60)}),
              (Runs_{{0}, {1}}))
        << "overlapping files are two cameras, whatever their names";
    // The names and times follow on exactly, so only the folder, /d against /e, keeps these two
    // apart.
    EXPECT_EQ(Runs({Recorded("/d/ch01_20251210100000.rec", 0, 60), Recorded("/e/ch01_20251210100100.rec", 60, 60)}),
              (Runs_{{0}, {1}}))
        << "another folder";
    // The second file is 1920 wide where the first is 640, and that alone splits an otherwise
    // following pair.
    EXPECT_EQ(Runs({Recorded("/d/ch01_20251210100000.rec", 0, 60), Recorded("/d/ch01_20251210100100.rec", 60, 60, 1920)}),
              (Runs_{{0}, {1}}))
        << "another picture size: the main stream beside the sub-stream";
    // The end of summer time in the first file: two hours of footage, its clock set back an hour
    // in the middle, so it ends at 11:00 on its clock, where the next file begins.
    CameraFile setBack = Recorded("/d/ch01_20251210100000.rec", 0, 7200);
    // An hour into the file, its clock steps back by an hour. Its 7200 s of footage therefore end
    // at clock second 7200 - 3600 = 3600, which is where the next file starts. Without the jump
    // the two files would overlap by an hour.
    setBack.clock.jumps = {{3'600'000, -3'600'000}};
    EXPECT_EQ(Runs({setBack, Recorded("/d/ch01_20251210110000.rec", 3600, 3600)}), (Runs_{{0, 1}}))
        << "a file whose clock was set back is followed on from where its clock ends";
    CameraFile noClock = Recorded("/d/ch01_20251210100100.rec", 60, 60);
    // An empty clock gives the second file no place after the first, so it forms a run of its own.
    noClock.clock = RecordedClock{};
    EXPECT_EQ(Runs({Recorded("/d/ch01_20251210100000.rec", 0, 60), noClock}), (Runs_{{0}, {1}})) << "no clock";

    // Files whose names say nothing of their camera are cameras of their own when given one by
    // one, and one camera's when given as its folder.
    const std::vector<CameraFile> plainNames{Recorded("/d/a.rec", 0, 10), Recorded("/d/late.rec", 20, 10)};
    // The names carry no stamp, so under StampedNamesOnly each file is its own run. Under SameKey
    // the shared empty key joins 0-10 s and 20-30 s across the 10 s gap.
    EXPECT_EQ(Runs(plainNames), (Runs_{{0}, {1}}));
    EXPECT_EQ(Runs(plainNames, RunNaming::SameKey), (Runs_{{0, 1}}));
}

// With offset 2000, grid moment 3000 expects file position 1000. The limit is two intervals of 40
// = 80 ms either way: 1080 and 920 are in step, while 1081 and 919 are not. At grid 5000 the file
// should be at 3000, so 0 is 3000 ms off.
TEST(GridClock, ATileIsOutOfStepBeyondTwoPictureIntervals) {
    const GridTileSpan tile{2000, 10000};
    struct Case {
        int64_t filePositionMs;
        int64_t gridMs;
        bool outOfStep;
    };
    for (const Case c : {Case{1000, 3000, false}, Case{1080, 3000, false}, Case{920, 3000, false}, Case{1081, 3000, true},
                         Case{919, 3000, true}, Case{0, 5000, true}}) {
        EXPECT_EQ(TileOutOfStep(tile, c.filePositionMs, c.gridMs, 40), c.outOfStep) << c.filePositionMs << " at " << c.gridMs;
    }
}

}  // namespace

// What each tile of a playing grid does next, and the grid's moment, from the tiles' state.
namespace {

// Every look below happens at this tick. Ticks before it are written as kNow minus an age, so they
// stay positive.
constexpr uint64_t kNow = 100'000;  // the tick of the look

// A tile of a minute's file at the line's start, 25 pictures a second, playing with the grid for
// the last five seconds, its last seek shown 300 ms after it was taken; it shows fileMs and its
// sound is heard with that picture.
TileState PlayingTile(int64_t fileMs) {
    // A minute's file at the line's start, so file and grid positions are the same number.
    TileState tile;
    tile.span = {0, 60'000};
    tile.ended = false;
    tile.shownMs = fileMs;
    // The position is kept 200 ms past the picture shown, so tests that read shownMs and tests
    // that read positionMs see different values.
    tile.positionMs = fileMs + 200;
    tile.heardAudioMs = fileMs;
    tile.running = true;
    tile.runningSinceMs = kNow - 5'000;
    // The seek fields are taken at, target, a flag, took and landed on. The seek was taken 5 s ago
    // to fileMs - 5000 and landed there, so 5 s of play since then brings the tile to fileMs. Its
    // 300 ms to show is the lead that the Seek(... + 300) expectations below add to the moment.
    tile.seek = {kNow - 5'000, fileMs - 5'000, true, 300, fileMs - 5'000};
    return tile;
}

// Just sent to fileMs by a seek taken 100 ms ago; its pictures still show the old place.
TileState LandingTile(int64_t fileMs, int64_t oldShownMs) {
    // Built on the old place, so shownMs still reads oldShownMs while the seek aims at fileMs.
    TileState tile = PlayingTile(oldShownMs);
    tile.runningSinceMs = kNow - 100;
    // Taken 100 ms ago with the flag false and -1 as landed-on: the tile has not yet shown
    // anything from its target.
    tile.seek = {kNow - 100, fileMs, false, 300, -1};
    return tile;
}

// The anchor pairs a grid moment with the tick it was taken at. With the default 100 ms age, a
// wall-clock moment at normal speed reads anchorMs + 100.
GridState PlayingGrid(int64_t anchorMs, uint64_t anchoredAgoMs = 100) {
    GridState grid;
    grid.playing = true;
    grid.lengthMs = 60'000;
    grid.anchorMs = anchorMs;
    grid.anchorTickMs = kNow - anchoredAgoMs;
    return grid;
}

// Takes its argument by value, so a shared base state such as late or grid is left unchanged for
// the other cases.
template <typename Change>
TileState With(TileState tile, Change change) {
    change(tile);
    return tile;
}

template <typename Change>
GridState With(GridState grid, Change change) {
    change(grid);
    return grid;
}

const char* KindName(TileActionKind kind) {
    switch (kind) {
    case TileActionKind::Wait: return "Wait";
    case TileActionKind::Seek: return "Seek";
    case TileActionKind::Play: return "Play";
    case TileActionKind::Pause: return "Pause";
    case TileActionKind::Lead: return "Lead";
    }
    // Reached only for a value outside the five kinds the switch names.
    return "?";
}

}  // namespace

// Lives outside the unnamed namespace so that gtest finds it through argument-dependent lookup.
// Failing TileAction comparisons then print kind, target and lead instead of raw bytes.
void PrintTo(const TileAction& action, std::ostream* out) {
    *out << KindName(action.kind) << "(target " << action.targetMs << " ms, lead " << action.leadMs << " ms)";
}

namespace {

TEST(GridRules, TheGridsMomentIsASettledTilesOrTheWallClocksAndWaitsForALandingAfterASeek) {
    const GridState settled = PlayingGrid(10'000);
    // SettlingAt puts the grid into a settle after a seek to 20,000 taken 300 ms ago. The
    // wall-clock cases therefore read 20,000 + 300 = 20,300.
    const GridState afterSeek = SettlingAt(PlayingGrid(0), 20'000, kNow - 300);
    struct Case {
        const char* what;
        GridState grid;
        std::vector<TileState> tiles;
        int selected;
        int64_t momentMs;
        bool settling;
        bool awaitingLanding;
    };
    // A tile running 5 s counts as settled and one running 500 ms does not. A pending seek also
    // unsettles a tile. With no settled tile, the anchor 10,000 is carried on by the 100 ms since,
    // scaled by speed: speed code 1 gives 10,025 and speed code 4 gives 10,400. In the landed
    // case, the 18,000 tile is 2,300 off the 20,300 moment, so the settle goes on. In the next
    // case, 20,250 and 19,500 lie within a second of each other, so it ends.
    const Case cases[] = {
        {"the selected tile, settled, leads: its picture's moment", settled, {PlayingTile(9'000), PlayingTile(10'020)}, 1,
         10'020, false, false},
        {"the first settled tile when the selected one is not", settled,
         {PlayingTile(9'000), With(PlayingTile(10'020), [](TileState& t) { t.runningSinceMs = kNow - 500; })}, 1, 9'000,
         false, false},
        {"no tile settled: the wall clock carries the anchor on", settled,
         {With(PlayingTile(9'000), [](TileState& t) { t.pendingSeekMs = 5'000; })}, 0, 10'100, false, false},
        {"a quarter speed carries it a quarter as far", With(settled, [](GridState& g) { g.speedCode = 1; }), {}, 0,
         10'025, false, false},
        {"four times the speed, four times as far", With(settled, [](GridState& g) { g.speedCode = 4; }), {}, 0, 10'400,
         false, false},
        {"paused: the anchor", With(settled, [](GridState& g) { g.playing = false; }), {}, 0, 10'000, false, false},
        {"landing not yet shown: the grid waits at the seek's moment", afterSeek, {LandingTile(20'000, 3'000)}, 0, 20'000,
         true, true},
        {"a tile under way from its landing: the grid runs from its sound", afterSeek,
         {With(PlayingTile(20'080), [](TileState& t) {
             t.seek.landedOnMs = 20'000;
             t.heardAudioMs = 20'060;
             t.runningSinceMs = kNow - 200;
         })},
         0, 20'060, false, false},
        {"no tile has footage at the seek's moment: none is waited for", afterSeek,
         {With(LandingTile(20'000, 3'000), [](TileState& t) { t.span = {30'000, 10'000}; })}, 0, 20'300, false, false},
        {"landed, but settling while a tile is more than a second off: the wall clock", With(afterSeek, [](GridState& g) {
             g.awaitingLanding = false;
         }),
         {PlayingTile(20'300), PlayingTile(18'000)}, 0, 20'300, true, false},
        {"every tile landed within a second: the reference leads", With(afterSeek, [](GridState& g) {
             g.awaitingLanding = false;
         }),
         {PlayingTile(20'250), PlayingTile(19'500)}, 0, 20'250, false, false},
        {"the settle's end: the reference leads though a tile never landed",
         With(afterSeek, [](GridState& g) { g.awaitingLanding = false; g.settleEndMs = kNow; }),
         {PlayingTile(20'250), PlayingTile(18'000)}, 0, 20'250, false, false},
    };
    for (const Case& c : cases) {
        const GridMoment moment = MomentNow(c.grid, c.tiles, c.selected, kNow);
        EXPECT_EQ(moment.ms, c.momentMs) << c.what;
        EXPECT_EQ(moment.grid.settling, c.settling) << c.what;
        EXPECT_EQ(moment.grid.awaitingLanding, c.awaitingLanding) << c.what;
        // When a look re-anchors, the new anchor must be the moment it reported. Otherwise the
        // next wall-clock look would carry on from a different place.
        if (moment.grid.anchorTickMs == kNow) {
            EXPECT_EQ(moment.grid.anchorMs, c.momentMs) << c.what << ": anchored there";
        }
    }
}

// The moment passed to KeepInPlace is 10,000. The late tile sits at 9,880, which is 120 ms back
// and beyond the two-interval limit of 80.
TEST(GridRules, ATileOutOfStepForThreeLooksIsSentToTheGridsMomentAndOneClosingInIsGivenLonger) {
    const GridState grid = PlayingGrid(10'000);
    const TileState late = PlayingTile(9'880);  // three picture intervals behind
    struct Case {
        const char* what;
        TileState tile;
        GridState grid;
        TileAction action;
        int looks;
    };
    // The look count climbs while a tile stays out of step and goes back to 0 once it is in step
    // or sent. The third look sends it to 10,000 plus the last seek's 300 ms, scaled by speed:
    // double speed gives 10,600. A 3,000 ms seek is capped at a second ahead, giving 11,000, and a
    // file ending at 10,100 clips the target there. A tile paced to the reference waits until its
    // fiftieth look. A tile whose sound is not yet heard waits while 120 ms off and running 1 s,
    // but is sent at 2 s or at 600 ms off. A landing tile, a pending seek, a settling grid and a
    // paused grid all leave the count at 2. At speed code 6, a tile 2 s behind counts as in step,
    // and one 9 s behind is aimed 16 x 300 ahead.
    const Case cases[] = {
        {"in step: its looks out of step start again", With(PlayingTile(9'930), [](TileState& t) { t.outOfStepLooks = 2; }),
         grid, TileAction::Wait(), 0},
        {"three intervals late, a first look", late, grid, TileAction::Wait(), 1},
        {"three intervals late and not closing in: to the moment and the last seek's time to show",
         With(late, [](TileState& t) { t.outOfStepLooks = 2; }), grid, TileAction::Seek(10'300), 0},
        {"ahead as much: sent back the same way", With(PlayingTile(10'120), [](TileState& t) { t.outOfStepLooks = 2; }), grid,
         TileAction::Seek(10'300), 0},
        {"at double speed aimed twice as far", With(late, [](TileState& t) { t.outOfStepLooks = 2; }),
         With(grid, [](GridState& g) { g.speedCode = 3; }), TileAction::Seek(10'600), 0},
        {"a last seek that took three seconds: aimed a second ahead at most",
         With(late, [](TileState& t) { t.outOfStepLooks = 2; t.seek.tookMs = 3'000; }), grid, TileAction::Seek(11'000), 0},
        {"near the file's end: to its end", With(late, [](TileState& t) { t.outOfStepLooks = 2; t.span.durationMs = 10'100; }),
         grid, TileAction::Seek(10'100), 0},
        {"paced to the reference within 500 ms: it closes in by its pace",
         With(late, [](TileState& t) { t.outOfStepLooks = 2; t.pacedToReference = true; }), grid, TileAction::Wait(), 3},
        {"paced, and still out of step after fifty looks",
         With(late, [](TileState& t) { t.outOfStepLooks = 49; t.pacedToReference = true; }), grid, TileAction::Seek(10'300), 0},
        {"its sound not yet heard since it landed, 120 ms off: it waits for it",
         With(late, [](TileState& t) { t.outOfStepLooks = 2; t.heardAudioMs = -1; t.runningSinceMs = kNow - 1'000; }), grid,
         TileAction::Wait(), 3},
        {"its sound not heard for two seconds since it landed: sent",
         With(late, [](TileState& t) { t.outOfStepLooks = 2; t.heardAudioMs = -1; t.runningSinceMs = kNow - 2'000; }), grid,
         TileAction::Seek(10'300), 0},
        {"its sound not yet heard, but 600 ms off: sent",
         With(PlayingTile(9'400), [](TileState& t) { t.outOfStepLooks = 2; t.heardAudioMs = -1; t.runningSinceMs = kNow - 1'000; }),
         grid, TileAction::Seek(10'300), 0},
        {"landing not yet shown: it waits, not judged by the old place",
         With(LandingTile(10'300, 3'000), [](TileState& t) { t.outOfStepLooks = 2; }), grid, TileAction::Wait(), 2},
        {"a seek still to be taken: not judged", With(late, [](TileState& t) { t.outOfStepLooks = 2; t.pendingSeekMs = 10'000; }),
         grid, TileAction::Wait(), 2},
        {"the grid settling after a seek: not judged", With(late, [](TileState& t) { t.outOfStepLooks = 2; }),
         With(grid, [](GridState& g) { g.settling = true; }), TileAction::Wait(), 2},
        {"the grid paused: not judged", With(late, [](TileState& t) { t.outOfStepLooks = 2; }),
         With(grid, [](GridState& g) { g.playing = false; }), TileAction::Wait(), 2},
        {"reviewing at 16 times, a key frame 2 s behind: it keeps to the moment",
         With(PlayingTile(8'000), [](TileState& t) { t.outOfStepLooks = 2; }), With(grid, [](GridState& g) { g.speedCode = 6; }),
         TileAction::Wait(), 0},
        {"reviewing at 16 times, 9 s behind: sent", With(PlayingTile(1'000), [](TileState& t) { t.outOfStepLooks = 2; }),
         With(grid, [](GridState& g) { g.speedCode = 6; }), TileAction::Seek(10'000 + 16 * 300), 0},
    };
    for (const Case& c : cases) {
        const TilePlace place = KeepInPlace(c.tile, c.grid, 10'000, kNow);
        EXPECT_EQ(place.action, c.action) << c.what;
        EXPECT_EQ(place.outOfStepLooks, c.looks) << c.what;
    }
}

TEST(GridRules, ASilentTileAimsItsPicturesAtTheReferencesSoundWhenWithinHalfASecond) {
    const GridState grid = PlayingGrid(10'000);
    // The reference's sound is heard at 10,000, the same as its picture, so the leads below are
    // the tile's distance from 10,000.
    const TileState reference = PlayingTile(10'000);
    struct Case {
        const char* what;
        TileState tile;
        TileState reference;
        bool isReference;
        bool isHeard;
        GridState grid;
        TileAction action;
        bool paced;
    };
    // The lead is the reference's line position minus the tile's heard sound. Line position is
    // span offset plus file time, so a reference offset 1,000 and heard at 9,000 still stands at
    // 10,000. When the reference's sound lags its picture, the picture is followed half a picture
    // on: 10,000 + 20 - 9,800 = 220. A lead within 4 ms of the one already told (197 against 200)
    // is not repeated. Cases that stop pacing reset a lead told earlier to 0.
    const Case cases[] = {
        {"its sound 200 ms behind the reference's: paced, its pictures led 200 ms", PlayingTile(9'800), reference, false, false,
         grid, TileAction::Lead(200), true},
        {"200 ms ahead: led back", PlayingTile(10'200), reference, false, false, grid, TileAction::Lead(-200), true},
        {"the reference's file starts later on the line", PlayingTile(9'800),
         With(PlayingTile(9'000), [](TileState& t) { t.span.offsetMs = 1'000; }), false, false, grid, TileAction::Lead(200), true},
        {"a lead within 4 ms of the one told: not told again",
         With(PlayingTile(9'800), [](TileState& t) { t.toldLeadMs = 197; }), reference, false, false, grid, TileAction::Wait(),
         true},
        {"600 ms apart: not paced, back on its own sound, and left to a seek",
         With(PlayingTile(9'400), [](TileState& t) { t.toldLeadMs = 450; }), reference, false, false, grid, TileAction::Lead(0),
         false},
        {"the reference's sound stalled behind its pictures: its pictures are followed, half a picture on",
         PlayingTile(9'800), With(reference, [](TileState& t) { t.heardAudioMs = 9'500; }), false, false, grid,
         TileAction::Lead(220), true},
        {"the reference itself keeps to its own sound", reference, reference, true, true, grid, TileAction::Wait(), true},
        {"the tile heard keeps to its own sound", With(PlayingTile(9'800), [](TileState& t) { t.toldLeadMs = 200; }), reference,
         false, true, grid, TileAction::Lead(0), false},
        {"its own sound not heard: nothing to aim from", With(PlayingTile(9'800), [](TileState& t) { t.heardAudioMs = -1; }),
         reference, false, false, grid, TileAction::Wait(), false},
        {"landing from a seek: not aimed", LandingTile(10'000, 9'800), reference, false, false, grid, TileAction::Wait(), false},
        {"at another speed: every tile on its own sound", With(PlayingTile(9'800), [](TileState& t) { t.toldLeadMs = 200; }),
         reference, false, false, With(grid, [](GridState& g) { g.speedCode = 3; }), TileAction::Lead(0), false},
    };
    for (const Case& c : cases) {
        const TileAim aim = AimAtReference(c.tile, &c.reference, c.isReference, c.isHeard, c.grid);
        EXPECT_EQ(aim.action, c.action) << c.what;
        EXPECT_EQ(aim.pacedToReference, c.paced) << c.what;
    }
    // A null reference is allowed and gives Wait.
    EXPECT_EQ(AimAtReference(PlayingTile(9'800), nullptr, false, false, grid).action, TileAction::Wait()) << "no reference";
}

// Each case starts from a landing tile sought to 20,000. It changes only the picture shown, the
// seek's age and the speed code.
TEST(GridRules, ASeekHasShownWhenAPictureFromItsTargetOnIsShown) {
    struct Case {
        const char* what;
        int64_t shownMs;
        uint64_t sinceSeekMs;
        int speedCode;
        bool shown;
    };
    // Sought to 20 s.
    for (const Case c : {Case{"nothing shown yet", -1, 100, 0, false}, Case{"the old place", 3'000, 100, 0, false},
                         Case{"a picture before the target", 19'960, 100, 0, true}, Case{"further before", 19'959, 100, 0, false},
                         Case{"played on since", 20'500, 500, 0, true}, Case{"further than it could play", 20'541, 500, 0, false},
                         Case{"four times the speed plays four times as far", 22'000, 500, 4, true},
                         Case{"backwards at 16 times, 8 s before it", 12'000, 500, 10, true},
                         Case{"backwards, beyond the target", 20'100, 500, 10, false},
                         Case{"eight seconds on: given up on", 3'000, 8'000, 0, true}}) {
        TileState tile = LandingTile(20'000, 3'000);
        tile.shownMs = c.shownMs;
        tile.seek.takenAtMs = kNow - c.sinceSeekMs;
        EXPECT_EQ(SeekHasShown(tile, c.speedCode, kNow), c.shown) << c.what;
    }
}

TEST(GridRules, WhatATileDoesAsTheGridStartsPausesStepsAndHearsIt) {
    const GridState grid = PlayingGrid(10'000);
    const TileState idle = With(PlayingTile(10'000), [](TileState& t) { t.running = false; });
    struct Case {
        const char* what;
        TileAction action;
        TileAction expected;
    };
    // Moment 60,000 is the end of the 0-60,000 span and lies outside it, so the tile has no
    // footage there. StartAction and GatherAtPause leave a tile alone within two intervals of the
    // moment (50 and 40 off) and seek to the exact moment beyond that. For a landing tile,
    // GatherAtPause judges by the seek's 10,300 target, not the 10,000 picture still shown.
    const Case cases[] = {
        {"no footage at the moment: held", FootageAction(PlayingTile(10'000), grid, 60'000), TileAction::Pause()},
        {"its file ended: held", FootageAction(With(PlayingTile(10'000), [](TileState& t) { t.ended = true; }), grid, 10'000),
         TileAction::Pause()},
        {"footage and the grid plays: started", FootageAction(idle, grid, 10'000), TileAction::Play()},
        {"already playing: goes on", FootageAction(PlayingTile(10'000), grid, 10'000), TileAction::Wait()},
        {"the grid paused: stays", FootageAction(idle, With(grid, [](GridState& g) { g.playing = false; }), 10'000),
         TileAction::Wait()},
        {"started where it stands in step", StartAction(idle, 10'050), TileAction::Wait()},
        {"started off its place: to the grid's moment", StartAction(idle, 12'000), TileAction::Seek(12'000)},
        {"paused in step", GatherAtPause(PlayingTile(10'000), 10'040), TileAction::Wait()},
        {"paused off the moment: gathered to it", GatherAtPause(PlayingTile(10'000), 10'200), TileAction::Seek(10'200)},
        {"paused while landing from a seek aimed ahead: gathered", GatherAtPause(LandingTile(10'300, 10'000), 10'000),
         TileAction::Seek(10'000)},
        {"paused without footage: left", GatherAtPause(PlayingTile(10'000), 60'000), TileAction::Wait()},
        {"heard, its pictures on its own sound already", HearInStep(PlayingTile(10'000), grid, 10'000), TileAction::Wait()},
        {"heard, its pictures led a picture: back on its own sound",
         HearInStep(With(PlayingTile(10'000), [](TileState& t) { t.toldLeadMs = 40; }), grid, 10'000), TileAction::Lead(0)},
        {"heard, its pictures led 300 ms: its sound sent to the grid's moment",
         HearInStep(With(PlayingTile(10'000), [](TileState& t) { t.toldLeadMs = 300; }), grid, 10'000),
         TileAction::Seek(10'300)},
        {"heard while paused: back on its own sound only",
         HearInStep(With(PlayingTile(10'000), [](TileState& t) { t.toldLeadMs = 300; }),
                    With(grid, [](GridState& g) { g.playing = false; }), 10'000),
         TileAction::Lead(0)},
    };
    // Each action was worked out when the array was built; this loop only compares the results.
    for (const Case& c : cases) EXPECT_EQ(c.action, c.expected) << c.what;

    // Steps: a 25 and a 10 pictures a second tile, and one with no footage at 10 s.
    const TileState fast = PlayingTile(10'000);
    // The fast tile keeps the default picture interval that the tile is described with, 25 a
    // second. The dark tile's 10 ms interval belongs to footage at 20-21 s only, so at 10 s it has
    // none.
    const TileState slow = With(PlayingTile(10'000), [](TileState& t) { t.pictureIntervalMs = 100; });
    const TileState dark = With(PlayingTile(0), [](TileState& t) { t.span = {20'000, 1'000}; t.pictureIntervalMs = 10; });
    // The dark tile's shorter interval is ignored because it has no footage at 10,000, which
    // leaves fast's 40.
    EXPECT_EQ(StepIntervalMs({slow, fast, dark}, 10'000), 40) << "the shortest interval of the tiles with footage";
    EXPECT_EQ(StepIntervalMs({dark}, 10'000), kDefaultPictureIntervalMs) << "none with footage";
    EXPECT_TRUE(StepsTo(fast, 10'040, 40));
    // The slow tile shows 10,000 and its next picture falls at 10,100, 60 past the grid's 10,040.
    // From 9,960 its next picture is 10,060, which the grid at 10,080 has already passed.
    EXPECT_FALSE(StepsTo(slow, 10'040, 40)) << "keeps its picture until the grid nears its next one";
    EXPECT_TRUE(StepsTo(With(slow, [](TileState& t) { t.shownMs = 9'960; }), 10'080, 40));
    EXPECT_FALSE(StepsTo(dark, 10'040, 40));
}

TEST(GridRules, AFileReachedAtItsStartPlaysFromThereAndOneEnteredInItsMiddleSeeks) {
    const GridTileSpan next{60'000, 60'000};
    struct Case {
        const char* what;
        int64_t gridMs;
        bool playing;
        int64_t seekMs;
    };
    // At 60,020 and 60,080, which are half a picture and two pictures into the file, the tile
    // plays from the start without a seek, shown as -1. At 90,000 it seeks to 30,000 into the
    // file. While paused it always seeks, and a moment before the file's start is clamped to 0.
    for (const Case c : {Case{"reached at its start", 60'020, true, -1}, Case{"two pictures in", 60'080, true, -1},
                         Case{"in its middle", 90'000, true, 30'000}, Case{"paused at its start", 60'000, false, 0},
                         Case{"paused just before it", 59'990, false, 0}}) {
        EXPECT_EQ(EntrySeekMs(next, c.gridMs, c.playing, 40), c.seekMs) << c.what;
    }
}

// A tile drops pictures when it shows fewer than its file holds by more than where a stretch is cut
// can explain: two pictures of a short stretch, a tenth of a long one.
TEST(GridFigures, ATileDropsPicturesOnlyBeyondTheJitterOfTheStretchsEnds) {
    const struct {
        int64_t shown, held;
        bool dropping;
    } cases[] = {
        {50, 50, false}, {48, 50, false}, {45, 50, false},  // a tenth of 50 is 5
        {44, 50, true},  {8, 10, false},  {7, 10, true},    // below 20 held, two pictures
        {0, 0, false},   {0, 3, true},    {60, 50, false},  // more shown than held: a seek's landing counted in
    };
    // The allowed shortfall is a tenth of the pictures held from 20 held upward and two pictures
    // below that. So 44 of 50 falls 6 short against 5 allowed, and 0 of 3 falls 3 short against 2.
    for (const auto& c : cases) EXPECT_EQ(PicturesDropped(c.shown, c.held), c.dropping) << c.shown << " of " << c.held;
}

}  // namespace
