#pragma once
// One camera of the grid: its run of files in clock order (camera_runs.h), laid on the grid's line,
// and the playback session that plays one of them into the camera's tile. As the grid's moment
// moves into another file of the run, the tile follows it there with a session of its own for that
// file; in a gap between files it keeps the one it has.
//
// Threads: user-interface thread, except that the session's video thread counts the pictures shown
// and notes the last one, and its workers post its end of file to the end watch.

#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/player_core.h"
#include "platform/messages.h"
#include "shell/camera_runs.h"
#include "shell/grid_clock.h"
#include "shell/grid_rules.h"
#include "shell/tile_end_watch.h"

class CCameraTile {
public:
    CCameraTile(int index, std::vector<CameraFile> run);
    ~CCameraTile();
    CCameraTile(const CCameraTile&) = delete;
    CCameraTile& operator=(const CCameraTile&) = delete;

    int Index() const { return m_nIndex; }
    const std::vector<CameraFile>& Run() const { return m_run; }
    // The places of the run's files on the grid's line, in the run's order; empty before it is laid.
    const std::vector<GridTileSpan>& RunSpans() const { return m_runSpans; }
    void LayRun(std::vector<GridTileSpan> spans) { m_runSpans = std::move(spans); }

    // The file played, and where it lies on the grid's line (nowhere before the line is laid).
    const CameraFile& File() const { return m_run[static_cast<size_t>(m_nRunIndex)]; }
    const QString& Path() const { return File().path; }
    GridTileSpan Span() const;
    // The run's file that shows gridMs when it is another than the one played; -1 when it is the
    // same, or gridMs lies in a gap.
    int FileToFollow(int64_t gridMs) const;
    // The file at runIndex is played from now on (OpenSession opens it).
    void Follow(int runIndex) { m_nRunIndex = runIndex; }

    // A session of its own for the file played, presenting into target, heard or silent, at the
    // speed code. False, with OpenError, when the file does not open; the tile then has none.
    bool OpenSession(platform::WindowHandle target, bool heard, int speedCode);
    void StopSession();
    CPlayerCore* Session() const { return m_pSession.get(); }
    const std::string& OpenError() const { return m_openError; }
    // No session, or its file has ended.
    bool Ended() const { return !m_pSession || (m_pEndWatch && m_pEndWatch->Ended()); }

    // What the session is seen doing now, into the state the grid's rules take.
    void Observe(TileState& state) const;
    // Every picture the tile's sessions have shown.
    int64_t PicturesShown() const { return m_nPicturesShown.load(); }

private:
    const int m_nIndex;
    const std::vector<CameraFile> m_run;
    std::vector<GridTileSpan> m_runSpans;
    int m_nRunIndex = 0;
    // The watch outlives the session, whose workers post to it until StopPlay has joined them.
    std::unique_ptr<CTileEndWatch> m_pEndWatch;
    std::unique_ptr<CPlayerCore> m_pSession;
    std::string m_openError;
    // Written by the session's video thread: the file position of the last picture handed to the
    // tile (-1 before the first), and the pictures shown.
    std::atomic<int64_t> m_nShownMs{-1};
    std::atomic<int64_t> m_nPicturesShown{0};
};
