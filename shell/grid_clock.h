#pragma once
// The grid's one clock: the recorders' clocks of its files laid on one line. The grid's position
// counts ms from the earliest start; each file's footage begins at its offset on that line and
// lasts its duration. A tile shows one camera: one file, or a run of the camera's files one after
// another, with gaps between them. Pure functions of their inputs: any thread.

#include <cstdint>
#include <vector>

#include "engine/recorded_clock.h"

struct GridTileSpan {
    int64_t offsetMs = 0;    // where the file's position 0 lies on the grid's line
    int64_t durationMs = 0;  // the file's length

    int64_t EndMs() const { return offsetMs + durationMs; }
    bool HasFootageAt(int64_t gridMs) const { return gridMs >= offsetMs && gridMs < EndMs(); }
    // The file's position at the grid's moment (below 0 before its start, beyond its end after).
    int64_t FilePositionAt(int64_t gridMs) const { return gridMs - offsetMs; }
};

struct GridLine {
    RecordedClock start;  // the clock at grid position 0: the earliest start; unknown when no file has a clock
    int64_t lengthMs = 0;  // from the earliest start to the latest end
    std::vector<GridTileSpan> spans;  // one per file, in the order given
};

struct GridFile {
    RecordedClock clock;
    int64_t durationMs = 0;
};

// Files whose clock is unknown, or of another kind than the first known one (a time of day beside a
// full date cannot be placed), start at the grid's start.
GridLine LayGridLine(const std::vector<GridFile>& files);

// Whether a tile that plays at filePositionMs while the grid stands at gridMs has left its place:
// more than two picture intervals off. Closer than that is the jitter of reading the positions.
// Which of a run's spans (in clock order) shows gridMs: the earliest that covers it, so a file that
// overlaps the start of the next plays to its end. -1 in a gap.
int RunSpanAt(const std::vector<GridTileSpan>& run, int64_t gridMs);
// The stretches of [0, lengthMs) that no span of the run covers, in order.
std::vector<GridTileSpan> RunGaps(const std::vector<GridTileSpan>& run, int64_t lengthMs);
// Where the grid plays on from gridMs: gridMs itself while any camera's run has footage there.
// When every camera is in a gap, nobody watches that stretch: the grid goes on at once to the
// next footage of any camera, as a recording's own gap is passed over, or to lengthMs when none
// follows.
int64_t PastSharedGap(const std::vector<std::vector<GridTileSpan>>& runs, int64_t gridMs, int64_t lengthMs);

bool TileOutOfStep(const GridTileSpan& tile, int64_t filePositionMs, int64_t gridMs, int64_t pictureIntervalMs);
