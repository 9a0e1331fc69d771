/*
 * Lays camera files on one shared line in milliseconds and answers questions about it: which file
 * covers a moment, where a run's gaps are, where the next footage after a moment begins, and
 * whether a tile has drifted from the grid.
 */
#include "shell/grid_clock.h"

#include <algorithm>
#include <cstdlib>

namespace {

const RecordedClock* FirstKnownClock(const std::vector<GridFile>& files) {
    for (const GridFile& file : files)
        if (file.clock.IsKnown()) return &file.clock;
    return nullptr;
}

}  // namespace

GridLine LayGridLine(const std::vector<GridFile>& files) {
    GridLine line;
    const RecordedClock* first = FirstKnownClock(files);
    if (first) {
        line.start = *first;
        for (const GridFile& file : files) {
            // Only clocks of the same kind as the first known one are compared, and the line
            // starts at the earliest of them.
            if (file.clock.kind == first->kind) line.start.startMs = std::min(line.start.startMs, file.clock.startMs);
        }
    }
    for (const GridFile& file : files) {
        GridTileSpan span;
        // A file with no known clock, or a clock of another kind, keeps the span's default offset.
        if (first && file.clock.kind == first->kind) span.offsetMs = file.clock.startMs - line.start.startMs;
        // A negative duration counts as zero length.
        span.durationMs = std::max<int64_t>(file.durationMs, 0);
        line.lengthMs = std::max(line.lengthMs, span.EndMs());
        line.spans.push_back(span);
    }
    return line;
}

int RunSpanAt(const std::vector<GridTileSpan>& run, int64_t gridMs) {
    for (size_t i = 0; i < run.size(); ++i)
        if (run[i].HasFootageAt(gridMs)) return static_cast<int>(i);
    return -1;
}

std::vector<GridTileSpan> RunGaps(const std::vector<GridTileSpan>& run, int64_t lengthMs) {
    std::vector<GridTileSpan> gaps;
    int64_t coveredTo = 0;
    const auto gapUpTo = [&](int64_t ms) {
        if (ms > coveredTo) gaps.push_back({coveredTo, ms - coveredTo});
    };
    for (const GridTileSpan& span : run) {
        gapUpTo(std::min(span.offsetMs, lengthMs));
        coveredTo = std::max(coveredTo, span.EndMs());
    }
    gapUpTo(lengthMs);
    return gaps;
}

int64_t PastSharedGap(const std::vector<std::vector<GridTileSpan>>& runs, int64_t gridMs, int64_t lengthMs) {
    int64_t nextMs = lengthMs;
    for (const std::vector<GridTileSpan>& run : runs) {
        for (const GridTileSpan& span : run) {
            // If any run has footage at gridMs, there is no shared gap and gridMs is returned
            // unchanged.
            if (span.HasFootageAt(gridMs)) return gridMs;
            // Zero-length spans are skipped, since they hold no footage to jump to.
            if (span.durationMs > 0 && span.offsetMs > gridMs) nextMs = std::min(nextMs, span.offsetMs);
        }
    }
    // With no footage after gridMs, the jump goes to the line's end.
    return std::max(gridMs, nextMs);
}

bool TileOutOfStep(const GridTileSpan& tile, int64_t filePositionMs, int64_t gridMs, int64_t pictureIntervalMs) {
    const int64_t offBy = tile.offsetMs + filePositionMs - gridMs;
    // With a 40 ms picture interval the limit is 80 ms; offset 1000, file position 5000 and grid
    // moment 6100 put the tile off by 100 ms, so it is out of step.
    return std::llabs(offBy) > 2 * std::max<int64_t>(pictureIntervalMs, 1);
}
