// The main panel with a camera grid: several files side by side, driven by the same buttons and
// keys as one file. The grid controller does the work; here the panel's controls follow it.

#include <QFileInfo>
#include <algorithm>
#include <ctime>

#include "panels/command_ids.h"
#include "panels/pane_texts.h"
#include "panels/path_rules.h"
#include "platform/qt/message_box.h"
#include "shell/camera_runs.h"
#include "shell/grid_controller.h"
#include "shell/main_dlg.h"
#include "shell/scrub_follower.h"
#include "shell/main_dlg_rules.h"

using namespace platform;

// A single path that is not a folder opens as one file; anything else is read in the background by
// the camera reader, whose result comes back to the callback below.
void CMainDlg::PlayFiles(const QStringList& paths, int source, int64_t startMs) {
    if (paths.size() == 1 && !QFileInfo(paths.first()).isDir()) {
        OpenAndPlay(paths.first(), source);
        return;
    }
    m_cameraReader.Read([paths](const ReadStopped& stopped) { return CamerasOf(paths, stopped); },
                        [this, source, startMs](const CCameraReader::Cameras& cameras) {
                            // A read that finds one camera with one file plays it as a plain file,
                            // without the start position, e.g. a folder holding one recording; an
                            // empty result plays nothing.
                            if (cameras.size() == 1 && cameras.front().size() == 1) OpenAndPlay(cameras.front().front().path, source);
                            else if (!cameras.empty()) PlayCameras(cameras, source, startMs);
                        });
}

void CMainDlg::PlayCameras(const std::vector<std::vector<CameraFile>>& cameras, int source, int64_t startMs) {
    // With no grid controller the request is dropped; the timer is stopped first so a start seek
    // still pending for a dropped file cannot land on the grid.
    if (!m_pGrid) return;
    m_startSeekTimer.stop();
    ReplacePlayer(false);
    QStringList failures;
    const bool opened = m_pGrid->Open(cameras, &failures);
    // Kept only on success: with no player and no current file, play/pause reopens the grid from
    // these cameras.
    m_gridCameras = opened ? cameras : CCameraReader::Cameras{};
    if (opened) {
        // Cleared so play/pause after a stop reopens the grid rather than the last single file.
        m_strCurFile.clear();
        ClearClipMarks();
        m_wndStatus.SetFileName(m_pGrid->TileFile(0));
        m_wndStatus.SetSpeedLabel(main_panel::SpeedMark(m_nSpeed));
        m_pGrid->SetSpeed(m_nSpeed);
        ShowStrip(m_wndCtrl.m_btnPlay, 1);
        m_wndPlay.m_bFullScreenAllowed = 1;
        m_nSource = source;
        if (startMs > 0) m_pGrid->SeekTo(startMs);
    } else {
        ShowNoFile();
    }
    // Shown even when the grid opened, naming each file that could not be opened.
    if (!failures.isEmpty()) AfxMessageBox(PaneText(main_panel::kOpenFailedText) + QStringLiteral("\n\n") + failures.join(QLatin1Char('\n')), MB_ICONERROR);
}

// The file playing goes on into the files its camera recorded before and after it, from where it is
// once they have been read, if it still plays then.
void CMainDlg::PlayCameraRun() {
    QString path;
    int64_t positionMs = 0;
    // Only a single file that is playing now can be extended into its camera's run.
    if (IsGridShown() || !GetPlayingFile(path, positionMs)) return;
    m_cameraReader.Read([path](const ReadStopped& stopped) { return CCameraReader::Cameras{CameraRunBeside(path, stopped)}; },
                        [this, path](const CCameraReader::Cameras& runs) { GoOnIntoCameraRun(path, runs.front()); });
}

void CMainDlg::GoOnIntoCameraRun(const QString& path, const std::vector<CameraFile>& run) {
    QString playingPath;
    int64_t positionMs = 0;
    // The read finished later: fewer than two files means nothing to go on into, and a grid or
    // another file playing meanwhile means the request is stale.
    if (run.size() < 2 || IsGridShown() || !GetPlayingFile(playingPath, positionMs) || playingPath != path) return;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const auto playing = std::find_if(run.begin(), run.end(), [&](const CameraFile& file) {
        return QFileInfo(file.path).absoluteFilePath() == absolute;
    });
    const int source = m_nSource;
    PlayCameras({run}, source);
    // The grid's time counts from its earliest clock, so the target is the playing file's start
    // offset plus its position: a grid starting at 10:00:00, a file starting at 10:05:00 and 30 s
    // in, gives 300000 + 30000 = 330000 ms.
    if (IsGridShown() && playing != run.end()) m_pGrid->SeekTo(playing->clock.startMs - m_pGrid->StartClock().startMs + positionMs);
}

void CMainDlg::PlaySelectedEntries() {
    QStringList paths;
    if (!m_wndList.GetSelectedPaths(paths)) return;
    PlayFiles(paths, kSourcePlaylist);
    RedrawNow(m_wndPlay);
}

bool CMainDlg::HasSelectedEntries() const {
    QStringList paths;
    // The paths are discarded; only whether the playlist reports a selection matters.
    return m_wndList.GetSelectedPaths(paths);
}

QStringList CMainDlg::GridFiles() const {
    QStringList files;
    // With no grid open the list is empty.
    if (!IsGridShown()) return files;
    for (int i = 0; i < m_pGrid->TileCount(); ++i) files << m_pGrid->TileFile(i);
    return files;
}

bool CMainDlg::IsGridShown() const { return m_pGrid && m_pGrid->IsOpen(); }

void CMainDlg::CloseGrid() {
    if (!IsGridShown()) return;
    m_pGrid->Close();
    m_wndCtrl.m_sliderSeek.SetPos(0);
    // With the maximum at zero the slider offers no range until something is opened again.
    m_wndCtrl.m_sliderSeek.m_nMax = 0;
}

// As at the end of a file: the grid goes, and the controls show no file.
void CMainDlg::OnGridEnded() {
    CloseGrid();
    ShowNoFile();
}

void CMainDlg::OnZoomWhole() {
    CPlaybackView& shown = ShownPlayback();
    shown.ResetZoom(shown.SelectedCamera());
}

namespace {

int NextSpeedFor(WParam id, int speed) {
    switch (id) {
        case ID_SLOWER: return main_panel::NextSlowerSpeed(speed);
        case ID_FASTER: return main_panel::NextFasterSpeed(speed);
        case ID_REVIEW_SLOWER: return main_panel::NextReviewSlowerSpeed(speed);
        // Called only for the four speed ids, so the default stands for ID_REVIEW_FASTER.
        default: return main_panel::NextReviewFasterSpeed(speed);
    }
}

}  // namespace

// True means handled: the caller then clears the id so the single-file table does not run it too.
bool CMainDlg::OnGridCommand(WParam id) {
    if (id == ID_SNAPSHOT_TILES || id == ID_SNAPSHOT_TILES_CLOCK) {
        // Tile snapshots are taken whether or not a grid is shown, from every camera of what
        // plays.
        TakeSnapshots(true, id == ID_SNAPSHOT_TILES_CLOCK);
        return true;
    }
    // Without a grid every other id falls through to the single-file handlers.
    if (!IsGridShown()) return false;
    switch (id) {
    case ID_STOP:
        m_cameraReader.Cancel();
        CloseGrid();
        ShowNoFile();
        return true;
    case ID_PLAY_PAUSE:
        if (m_pGrid->IsPlaying()) {
            m_pGrid->Pause();
            m_wndCtrl.SetPlayState(TRUE);
        } else {
            m_pGrid->Play();
            ShowStrip(m_wndCtrl.m_btnPlay, 1);
        }
        return true;
    case ID_SLOWER:
    case ID_FASTER:
    case ID_REVIEW_SLOWER:
    case ID_REVIEW_FASTER:
        m_nSpeed = NextSpeedFor(id, m_nSpeed);
        m_pGrid->SetSpeed(m_nSpeed);
        m_wndStatus.SetSpeedLabel(main_panel::SpeedMark(m_nSpeed));
        return true;
    case ID_FRAME_STEP:
    case ID_FRAME_BACK:
        if (id == ID_FRAME_BACK) m_pGrid->StepBack();
        else m_pGrid->StepFrame();
        m_nSpeed = 0;
        m_wndStatus.SetSpeedLabel(main_panel::SpeedMark(m_nSpeed));
        // A step leaves the grid paused, so the play button shows the paused state.
        m_wndCtrl.SetPlayState(TRUE);
        return true;
    case ID_SEEK:
        m_pScrub->Land(m_wndCtrl.m_sliderSeek.TakePos());
        return true;
    default:
        return false;
    }
}
