// The camera grid's arithmetic: where the tiles lie, how the recorders' clocks lay the files on
// one line, and which files are one camera's.

#include <gtest/gtest.h>

#include "panels/grid_layout.h"
#include "shell/camera_runs.h"
#include "shell/grid_clock.h"

namespace {

using platform::Rect;

TEST(GridLayout, TilesAreSharedOutRowByRowAndCoverThePaneExactly) {
    struct Case {
        int tiles;
        int side;
    };
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{4, 2}, Case{5, 3}, Case{9, 3}, Case{10, 4}, Case{16, 4}, Case{20, 4}}) {
        EXPECT_EQ(GridSide(c.tiles), c.side) << c.tiles;
    }
    const Rect pane{10, 20, 711, 421};  // 701 x 401: not divisible by three
    const std::vector<Rect> cells = GridCellRects(9, pane);
    ASSERT_EQ(cells.size(), 9u);
    EXPECT_EQ(cells[0].left, pane.left);
    EXPECT_EQ(cells[0].top, pane.top);
    EXPECT_EQ(cells[8].right, pane.right);
    EXPECT_EQ(cells[8].bottom, pane.bottom);
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i % 3 != 2) {
            EXPECT_EQ(cells[i].right, cells[i + 1].left) << i;
        }
        if (i < 6) {
            EXPECT_EQ(cells[i].bottom, cells[i + 3].top) << i;
        }
    }
    EXPECT_EQ(GridCellRects(20, pane).size(), 16u);
}

TEST(GridClock, FilesLieOnTheLineByTheirClocks) {
    const RecordedClock at10h{ClockKind::DateTime, 1'765'360'800'000};
    const auto later = [&](int64_t ms) { return RecordedClock{ClockKind::DateTime, at10h.startMs + ms}; };
    const GridLine line = LayGridLine({{later(3000), 10000}, {at10h, 5000}, {later(20000), 1000}, {RecordedClock{}, 4000}});
    EXPECT_EQ(line.start.startMs, at10h.startMs);
    ASSERT_EQ(line.spans.size(), 4u);
    EXPECT_EQ(line.spans[0].offsetMs, 3000);
    EXPECT_EQ(line.spans[1].offsetMs, 0);
    EXPECT_EQ(line.spans[2].offsetMs, 20000);
    EXPECT_EQ(line.spans[3].offsetMs, 0) << "no clock: from the grid's start";
    EXPECT_EQ(line.lengthMs, 21000) << "from the earliest start to the latest end, gaps included";

    const GridTileSpan& late = line.spans[0];
    EXPECT_FALSE(late.HasFootageAt(2999));
    EXPECT_TRUE(late.HasFootageAt(3000));
    EXPECT_FALSE(late.HasFootageAt(13000));
    EXPECT_EQ(late.FilePositionAt(4000), 1000);

    const GridLine mixed = LayGridLine({{RecordedClock{ClockKind::TimeOfDay, 36'000'000}, 1000}, {at10h, 1000}});
    EXPECT_EQ(mixed.spans[1].offsetMs, 0) << "a full date cannot be placed beside a time of day";
}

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
    const std::vector<GridTileSpan> gaps = RunGaps(run, 10000);
    ASSERT_EQ(gaps.size(), 2u);
    EXPECT_EQ(gaps[0].offsetMs, 0);
    EXPECT_EQ(gaps[0].EndMs(), 1000);
    EXPECT_EQ(gaps[1].offsetMs, 8000);
    EXPECT_EQ(gaps[1].EndMs(), 10000);
    EXPECT_TRUE(RunGaps({{0, 10000}}, 10000).empty());
}

TEST(GridClock, AGapEveryCameraSharesIsPassedOverAtOnceToTheNextFootageOfAny) {
    // Camera 1: hourly files 0-2 min and 60-62 min; camera 2: 30-31 min, and an empty file at 45 min.
    constexpr int64_t kMinute = 60'000;
    const std::vector<GridTileSpan> camera1{{0, 2 * kMinute}, {60 * kMinute, 2 * kMinute}};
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

TEST(CameraRuns, TheCameraIsTheNameWithoutItsTimeStamp) {
    struct Case {
        const char* name;
        const char* key;
    };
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

CameraFile Recorded(const char* path, int64_t startSecond, int64_t seconds, int width = 640) {
    constexpr int64_t kTenOClockMs = 1'765'360'800'000;
    return {QString::fromUtf8(path), RecordedClock{ClockKind::DateTime, kTenOClockMs + startSecond * 1000}, seconds * 1000,
            width, 360};
}

std::vector<std::vector<int>> Runs(const std::vector<CameraFile>& files, RunNaming naming = RunNaming::StampedNamesOnly) {
    return GroupCameraRuns(files, naming);
}

}  // namespace

TEST(CameraRuns, FilesOfOneCameraThatFollowOnAreOneRunAndCamerasSideBySideAreNot) {
    using Runs_ = std::vector<std::vector<int>>;
    // Two cameras, two hours each, given out of order; the second hour of camera 1 begins a
    // moment before its first ended.
    const std::vector<CameraFile> twoCameras{
        Recorded("/d/ch01_20251210110000.rec", 3599, 3600), Recorded("/d/ch02_20251210100000.rec", 0, 3600),
        Recorded("/d/ch01_20251210100000.rec", 0, 3600), Recorded("/d/ch02_20251210120000.rec", 7200, 3600)};
    EXPECT_EQ(Runs(twoCameras), (Runs_{{2, 0}, {1, 3}})) << "a gap of an hour is still the camera's run";

    EXPECT_EQ(Runs({Recorded("/d/ch01_20251210100000.rec", 0, 60), Recorded("/d/ch01_20251210100030.rec", 30, 60)}),
              (Runs_{{0}, {1}}))
        << "overlapping files are two cameras, whatever their names";
    EXPECT_EQ(Runs({Recorded("/d/ch01_20251210100000.rec", 0, 60), Recorded("/e/ch01_20251210100100.rec", 60, 60)}),
              (Runs_{{0}, {1}}))
        << "another folder";
    EXPECT_EQ(Runs({Recorded("/d/ch01_20251210100000.rec", 0, 60), Recorded("/d/ch01_20251210100100.rec", 60, 60, 1920)}),
              (Runs_{{0}, {1}}))
        << "another picture size: the main stream beside the sub-stream";
    // The end of summer time in the first file: two hours of footage, its clock set back an hour
    // in the middle, so it ends at 11:00 on its clock, where the next file begins.
    CameraFile setBack = Recorded("/d/ch01_20251210100000.rec", 0, 7200);
    setBack.clock.jumps = {{3'600'000, -3'600'000}};
    EXPECT_EQ(Runs({setBack, Recorded("/d/ch01_20251210110000.rec", 3600, 3600)}), (Runs_{{0, 1}}))
        << "a file whose clock was set back is followed on from where its clock ends";
    CameraFile noClock = Recorded("/d/ch01_20251210100100.rec", 60, 60);
    noClock.clock = RecordedClock{};
    EXPECT_EQ(Runs({Recorded("/d/ch01_20251210100000.rec", 0, 60), noClock}), (Runs_{{0}, {1}})) << "no clock";

    // Files whose names say nothing of their camera are cameras of their own when given one by
    // one, and one camera's when given as its folder.
    const std::vector<CameraFile> plainNames{Recorded("/d/a.rec", 0, 10), Recorded("/d/late.rec", 20, 10)};
    EXPECT_EQ(Runs(plainNames), (Runs_{{0}, {1}}));
    EXPECT_EQ(Runs(plainNames, RunNaming::SameKey), (Runs_{{0, 1}}));
}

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
