#pragma once
// What a camera grid did, for benchmarks and diagnostics: the pictures each tile showed against
// those its file held for the stretches it played in step at normal speed, the seeks that put a
// tile back in its place, and the distances between the pictures the tiles showed at once. A tile
// that shows fewer pictures than its file holds, or was sent back, is marked as dropping pictures.
//
// Threads: user-interface thread only.

#include <cstdint>
#include <cstdio>
#include <vector>

#include "shell/grid_rules.h"

// Fewer pictures shown than the file holds for a stretch, beyond the jitter of where a stretch
// begins and ends: two pictures, or a tenth of those held.
bool PicturesDropped(int64_t shown, int64_t held);

class CGridFigures {
public:
    // Starts the figures of a grid of tileCount tiles.
    void Start(int tileCount);
    // Over each stretch a tile plays in step at normal speed (watchable), the pictures it showed
    // (picturesShown counts them all) against those its file holds for the stretch; short of them,
    // the tile drops pictures until a stretch is whole.
    void WatchDrops(int tile, bool watchable, int64_t gridMs, int64_t picturesShown, int64_t pictureIntervalMs);
    // The tile was sent back to its place: the pictures up to there are lost.
    void NoteSentBack(int tile);
    bool Dropping(int tile) const;
    // One look at the tiles at gridMs: the distance between the earliest and the latest picture
    // shown by the tiles under way with footage there (LastSkewMs), and, when counted, that of the
    // settled ones for the figures.
    void NoteSkew(const std::vector<TileState>& tiles, int64_t gridMs, uint64_t nowMs, bool counted);
    int64_t LastSkewMs() const { return m_nLastSkewMs; }
    // Keeps the tiles' figures, with picturesShown[i] as tile i's count, to be reported after the
    // grid has closed.
    void Keep(const std::vector<int64_t>& picturesShown);
    void Report(std::FILE* out) const;

private:
    struct TileWatch {
        int64_t fromGridMs = -1;  // the stretch being watched; -1 while none is
        int64_t fromShown = 0;
        int64_t picturesHeld = 0;
        int sentBack = 0;
        bool dropping = false;
    };
    void CountSkewOfSettledTiles(const std::vector<TileState>& tiles, int64_t gridMs, uint64_t nowMs);

    std::vector<TileWatch> m_tiles;
    // Kept per tile when the grid closes.
    std::vector<int64_t> m_picturesShown;
    std::vector<int64_t> m_picturesHeld;
    std::vector<int> m_sentBack;
    int64_t m_nLargestSkewMs = 0;
    int m_nSkewLooks = 0;
    int m_nSkewLooksBeyondInterval = 0;
    int m_nSkewLooksBeyondTwoIntervals = 0;
    int64_t m_nLastSkewMs = 0;
};
