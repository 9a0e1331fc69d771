#pragma once
// What the grid pane's tiles show of the cameras, brought up to date at each look of the grid:
// footage or black with "no recording", the "drops pictures" mark, and the label, the file's name
// and the recorded time of the picture shown. Each session is told how large its tile shows its
// pictures, so that it may decode them with less care.
//
// Threads: user-interface thread only.

#include <QString>
#include <cstdint>
#include <vector>

#include "engine/player_core.h"
#include "engine/recorded_clock.h"
#include "panels/grid_pane.h"
#include "platform/geometry.h"

// What a tile shows, as the grid sees it.
struct GridTileView {
    QString path;          // the file it plays
    bool footage = false;  // at the grid's moment
    bool dropping = false;
    RecordedClock clock;   // the file's own clock at its position 0
    int64_t shownMs = 0;   // the file position of the picture shown
};

class CGridPaneUpdates {
public:
    // Reads TELVANE_GRID_FULL_DECODE: set, the sessions are never told their tiles' size, to
    // measure what decoding small pictures with less care saves.
    CGridPaneUpdates();

    // A file newly opened in the tile: its name, without a time until its pictures show.
    void ShowFile(CGridPane& pane, int index, const QString& path);
    void ShowTile(CGridPane& pane, int index, const GridTileView& view);
    // A new session in the tile is told its size again.
    void ForgetShownSize(int index);
    void TellShownSize(CGridPane& pane, int index, CPlayerCore& session);

private:
    const bool m_bFullDecode;
    std::vector<platform::Point> m_toldShownSizes;  // per tile, what its session was last told
};
