#pragma once
// Plays several cameras side by side as a camera grid, in step by the recorders' clocks: one
// playback session per tile of a CGridPane, all driven as one. A tile shows one camera's run of
// files (camera_runs.h) as one timeline: its session plays the file that covers the grid's moment
// and moves on to the next file when the moment does. The grid's position is ms from the earliest
// start (grid_clock.h); a tile whose footage does not cover that moment shows "no recording" and
// waits, paused, until it does. When no tile has footage, the grid goes on at once to the next
// footage of any tile. The selected tile is heard, the others play silent.
//
// Keeping in step: a timer on the user-interface thread reads every session's position. The grid's
// moment is that of a reference tile that has been playing a while (the selected one when it can
// be), or the wall clock while none can be, just after a start or a seek. Each session paces its
// pictures by its own sound, which starts a moment before or after another's; the other tiles aim
// their pictures at the reference's sound instead (SetPictureLeadMs), so that they show the same
// moment to the picture. The tile heard keeps to its own sound, so that its pictures are seen with
// it. A tile more than two picture intervals off the grid's moment that does
// not close in by its pace (its sound is too far from the reference's, or it cannot keep up) is
// sent to that moment by a seek: a slow tile loses pictures, not its place.
//
// The rules of all this are functions of plain values (grid_rules.h): the controller observes its
// sessions, asks the rules what the grid's moment is and what each tile does next, and does it.
// Each camera's run of files and the session playing one are a CCameraTile (camera_tile.h); what
// the pane shows of each tile is brought up to date by CGridPaneUpdates (grid_pane_updates.h), and
// the figures for benchmarks are kept by CGridFigures (grid_figures.h).
//
// Threads: everything on the user-interface thread, except GetDuration and GetPosition, which read
// atomics and may be called from the main panel's position thread.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "engine/player_core.h"
#include "panels/grid_pane.h"
#include "shell/camera_runs.h"
#include "shell/camera_tile.h"
#include "shell/grid_clock.h"
#include "shell/grid_figures.h"
#include "shell/grid_pane_updates.h"
#include "shell/grid_rules.h"
#include "shell/playback_view.h"

class CGridController : public QObject, public CPlaybackView {
public:
    explicit CGridController(platform::CWnd& videoPane);
    ~CGridController() override;
    CGridController(const CGridController&) = delete;
    CGridController& operator=(const CGridController&) = delete;

    // Opens each camera's run of files (clock order) into a tile (at most 16) and starts the grid at
    // the earliest start. The files that do not open are left out and described in *failures. False
    // when none opened.
    bool Open(std::vector<std::vector<CameraFile>> cameras, QStringList* failures);
    // Stops every session and removes the grid from the video pane.
    void Close();
    bool IsOpen() const { return !m_tiles.empty(); }
    bool IsPlaying() const override { return m_grid.playing; }

    void Play() override;
    void Pause() override;
    // One picture on in every tile with footage, and a pause; the speed goes back to normal.
    void StepFrame() override;
    // The grid's moment back by the shortest picture interval of its tiles, paused, every tile
    // landing on its picture there.
    void StepBack();
    // Speed codes as CPlayerCore's.
    void SetSpeed(int speedCode) override;
    // To gridMs from the earliest start, every tile; false when out of the grid's length.
    bool SeekTo(int64_t gridMs) override;
    // Any thread: the grid's length and its moment, ms from the earliest start.
    int64_t GetDuration() const override { return m_nLengthMs.load(); }
    int64_t GetPosition() const override { return m_nPositionMs.load(); }

    int TileCount() const { return static_cast<int>(m_tiles.size()); }
    int SelectedTile() const;
    void ResetZoom(int index) override;
    // Null for an index out of range or without a grid.
    CRegionDragInput* RegionDrag(int index) override;
    // The file the tile shows now (of its run, the one at the grid's moment or the last one shown).
    QString TileFile(int index) const;
    // The selected tile's timeline on the grid's line, for the strip under the slider: its gaps
    // (no file of the camera covers them) and what the file it shows has told of its activity.
    ActivityTimeline SelectedTimeline() const;
    // The clock at the grid's position 0; unknown when no file has one.
    RecordedClock StartClock() const { return m_line.start; }
    // The picture tile `index` shows now as a JPEG at path; false for a tile without footage.
    bool TakeSnapshot(int index, const char* path, const SnapshotStamp& stamp) override;
    bool PictureSize(int index, int& width, int& height) const override;
    // The largest distance between two tiles with footage, ms, at the last look; for diagnostics.
    int64_t LastSkewMs() const { return m_figures.LastSkewMs(); }
    // What the last grid opened did, for benchmarks: pictures each tile showed and the pictures its
    // file held for the stretches it played in step, and the tiles' distances from each other.
    void ReportFigures(std::FILE* out);

    // Called (through the event loop, so it may close the grid) once the grid has played to its end.
    void SetEndHandler(std::function<void()> onEnd) { m_onEnd = std::move(onEnd); }
    // Called with the selected tile's file whenever it changes: another tile was selected, or the
    // selected one moved on to another file of its run.
    void SetSelectedFileHandler(std::function<void(const QString&)> onFile) { m_onSelectedFile = std::move(onFile); }

    // The grid as the review tools see what plays (playback_view.h): its line is the grid's.
    bool IsOpened() const override { return IsOpen(); }
    // The selected camera's recorder's clock, laid on the grid's line: the cameras' clocks may
    // differ by a second or two, and the time shown is that of the picture looked at.
    RecordedClock GetRecordedClock() const override;
    ActivityTimeline GetTimeline() const override { return SelectedTimeline(); }
    std::vector<LineFile> FilesOnLine() const override;
    int CameraCount() const override { return TileCount(); }
    int SelectedCamera() const override { return SelectedTile(); }
    QString FileOfCamera(int camera) const override { return TileFile(camera); }
    // Beside the camera's file.
    QString SnapshotFolder(int camera) const override;

private:
    struct Tile;

    QStringList OpenTiles(const std::vector<std::vector<CameraFile>>& cameras, QStringList* failures);
    void LayLine();
    bool OpenSession(Tile& tile);
    void FollowRun(Tile& tile, int64_t gridMs);
    void OpenRunFile(Tile& tile, int runIndex);
    void OnTileSelected(int index);
    void TellSelectedFile();
    // The tiles' states as the grid's rules (grid_rules.h) take them, as last observed.
    std::vector<TileState> States() const;
    void ObserveTiles();
    void Look();
    int64_t GridMomentNow(uint64_t nowMs);
    int64_t PassSharedGap(int64_t gridMs, uint64_t nowMs);
    void KeepTileInStep(Tile& tile, int64_t gridMs, uint64_t nowMs);
    void StartTile(Tile& tile, int64_t gridMs, uint64_t nowMs);
    void TakePendingSeek(Tile& tile, uint64_t nowMs);
    void NoteSeekShown(Tile& tile, uint64_t nowMs);
    void AimTile(Tile& tile, uint64_t nowMs);
    void HearOwnSound(Tile& tile);
    void HoldTile(Tile& tile);
    void SendTo(Tile& tile, int64_t fileMs);
    void SendBack(Tile& tile, int64_t gridMs, int64_t fileMs);
    void ShowTile(const Tile& tile, int64_t gridMs);
    void WatchPictureDrops(Tile& tile, int64_t gridMs, uint64_t nowMs);
    void KeepFiguresOfTiles();

    platform::CWnd& m_videoPane;
    std::unique_ptr<CGridPane> m_pPane;
    std::vector<std::unique_ptr<Tile>> m_tiles;
    GridLine m_line;
    QTimer m_lookTimer;
    std::function<void()> m_onEnd;
    std::function<void(const QString&)> m_onSelectedFile;
    bool m_bEndReported = false;

    // Playing, speed, anchor and settling, as the grid's rules take them.
    GridState m_grid;

    CGridFigures m_figures;
    CGridPaneUpdates m_paneUpdates;

    std::atomic<int64_t> m_nLengthMs{0};
    std::atomic<int64_t> m_nPositionMs{0};
};
