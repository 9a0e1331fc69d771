/*
 * Keeps, per tile, a watch over pictures shown against pictures held, plus grid-wide skew tallies,
 * then copies the per-tile counts out for a report. WatchDrops closes a stretch each time two
 * seconds of grid time have passed and judges it, while NoteSentBack forces the dropping mark on.
 * NoteSkew measures the spread of the tiles' shown moments and, when counted, adds to the
 * settled-tile tallies. Report prints nothing until Keep has run with a non-empty list.
 */
#include "shell/grid_figures.h"

#include <algorithm>

#include "engine/debug_output.h"

namespace {

// A tile's pictures are counted over stretches this long of playing in step at normal speed.
constexpr int64_t kDropWatchMs = 2000;

}  // namespace

// The tolerance is the larger of 2 and a tenth of held. For example, held 100 gives a tolerance of
// 10, so shown 89 (99 < 100) counts as dropped and shown 90 does not; held 15 gives a tolerance of
// 2, so shown 12 counts as dropped.
bool PicturesDropped(int64_t shown, int64_t held) { return shown + std::max<int64_t>(2, held / 10) < held; }

void CGridFigures::Start(int tileCount) {
    // The reset below would zero the last skew, and NoteSkew would then log a skew that has not
    // changed.
    const int64_t lastSkewMs = m_nLastSkewMs;
    *this = CGridFigures{};
    m_tiles.resize(static_cast<size_t>(tileCount));
    m_nLastSkewMs = lastSkewMs;
}

void CGridFigures::WatchDrops(int tile, bool watchable, int64_t gridMs, int64_t picturesShown, int64_t pictureIntervalMs) {
    if (tile < 0 || tile >= static_cast<int>(m_tiles.size())) return;
    TileWatch& watch = m_tiles[static_cast<size_t>(tile)];
    if (!watchable) {
        // Leaving watchable ends the stretch without judging it. The next watchable call only
        // opens a new stretch, so dropping keeps its last value until then.
        watch.fromGridMs = -1;
        return;
    }
    const int64_t stretchMs = gridMs - watch.fromGridMs;
    // A grid moment behind the stretch's start gives a negative length, so judging waits until the
    // grid is 2000 ms past that start.
    if (watch.fromGridMs >= 0 && stretchMs < kDropWatchMs) return;
    if (watch.fromGridMs >= 0) {
        // For example, 2000 ms at a 40 ms interval gives held 50 and a tolerance of 5, so 44
        // pictures shown marks the tile as dropping. An interval of zero or less is taken as 1 ms.
        const int64_t held = stretchMs / std::max<int64_t>(1, pictureIntervalMs);
        watch.picturesHeld += held;
        watch.dropping = PicturesDropped(picturesShown - watch.fromShown, held);
    }
    // The next stretch starts where this one ended, so no stretch of time is counted twice.
    watch.fromGridMs = gridMs;
    watch.fromShown = picturesShown;
}

void CGridFigures::NoteSentBack(int tile) {
    if (tile < 0 || tile >= static_cast<int>(m_tiles.size())) return;
    // The mark stays on until the next whole stretch is judged.
    m_tiles[static_cast<size_t>(tile)].dropping = true;
    ++m_tiles[static_cast<size_t>(tile)].sentBack;
}

bool CGridFigures::Dropping(int tile) const {
    return tile >= 0 && tile < static_cast<int>(m_tiles.size()) && m_tiles[static_cast<size_t>(tile)].dropping;
}

void CGridFigures::NoteSkew(const std::vector<TileState>& tiles, int64_t gridMs, uint64_t nowMs, bool counted) {
    int64_t earliest = INT64_MAX;
    int64_t latest = INT64_MIN;
    for (const TileState& tile : tiles) {
        // Tiles that are stopped, ended, still to take a seek, or without footage at gridMs are
        // left out of the spread.
        if (!tile.running || tile.ended || tile.pendingSeekMs >= 0 || !tile.span.HasFootageAt(gridMs)) continue;
        earliest = std::min(earliest, tile.GridMomentShown());
        latest = std::max(latest, tile.GridMomentShown());
    }
    if (counted) CountSkewOfSettledTiles(tiles, gridMs, nowMs);
    // When no tile qualifies, earliest stays above latest, and the skew is 0.
    const int64_t skewMs = earliest <= latest ? latest - earliest : 0;
    if (skewMs != m_nLastSkewMs)
        OutputDebugFormat("grid: skew %lld ms at %lld ms\n", static_cast<long long>(skewMs), static_cast<long long>(gridMs));
    m_nLastSkewMs = skewMs;
}

// Only the tiles that have played in step a while, away from starts and seeks.
void CGridFigures::CountSkewOfSettledTiles(const std::vector<TileState>& tiles, int64_t gridMs, uint64_t nowMs) {
    int64_t earliest = INT64_MAX;
    int64_t latest = INT64_MIN;
    int64_t intervalMs = 0;
    int settled = 0;
    for (const TileState& tile : tiles) {
        // TileSettled already excludes stopped or ended tiles, those with a pending seek, and a
        // tile's first second.
        if (!tile.span.HasFootageAt(gridMs) || !TileSettled(tile, nowMs)) continue;
        ++settled;
        earliest = std::min(earliest, tile.GridMomentShown());
        latest = std::max(latest, tile.GridMomentShown());
        // The thresholds use the longest picture interval among the settled tiles.
        intervalMs = std::max(intervalMs, tile.pictureIntervalMs);
    }
    // With fewer than two settled tiles there is no spread, and no look is counted.
    if (settled < 2) return;
    m_nLargestSkewMs = std::max(m_nLargestSkewMs, latest - earliest);
    ++m_nSkewLooks;
    // For example, with a 40 ms interval, a spread of 60 ms counts as beyond one interval but not
    // beyond two.
    if (latest - earliest > intervalMs) ++m_nSkewLooksBeyondInterval;
    if (latest - earliest > 2 * intervalMs) ++m_nSkewLooksBeyondTwoIntervals;
}

void CGridFigures::Keep(const std::vector<int64_t>& picturesShown) {
    m_picturesShown = picturesShown;
    m_picturesHeld.clear();
    m_sentBack.clear();
    // The held and sent-back rows come out in tile order, beside the caller's shown counts.
    for (const TileWatch& watch : m_tiles) {
        m_picturesHeld.push_back(watch.picturesHeld);
        m_sentBack.push_back(watch.sentBack);
    }
}

void CGridFigures::Report(std::FILE* out) const {
    if (m_picturesShown.empty()) return;
    const auto printRow = [out](const char* name, const auto& values) {
        std::fprintf(out, "%s:", name);
        for (const auto value : values) std::fprintf(out, " %lld", static_cast<long long>(value));
        std::fprintf(out, "\n");
    };
    printRow("grid_tile_pictures_shown", m_picturesShown);
    printRow("grid_tile_pictures_held", m_picturesHeld);
    printRow("grid_tile_sent_back", m_sentBack);
    std::fprintf(out,
                 "grid_skew_largest_ms: %lld\ngrid_skew_looks: %d\ngrid_skew_looks_beyond_interval: %d\n"
                 "grid_skew_looks_beyond_two_intervals: %d\n",
                 static_cast<long long>(m_nLargestSkewMs), m_nSkewLooks, m_nSkewLooksBeyondInterval,
                 m_nSkewLooksBeyondTwoIntervals);
    // The output is flushed so the figures appear even if the process stops soon after.
    std::fflush(out);
}
