#pragma once
// The main panel: the child dialog that fills the main window's content area. It lays out the four
// panes, owns the playback session of the file being played (a new one for every file), and is the
// hub every user command passes through: the panes post WM_COMMAND ids, PreTranslateMessage catches
// them and calls the session, the panes or the master volume. A worker thread copies the file's
// duration and the playing position into the position slider twice a second.
//
// Threads: everything runs on the user-interface thread except PositionThread, which reads the
// session under m_csPlayer and writes the position slider through its thread-safe entry points.
// OnDestroy stops and joins the thread before the panes' windows or the session go.

#include <QString>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class CActivityStrip;
struct StripContent;
class CClockView;
class CFullScreenBar;
class CGridController;
struct CameraFile;
class CKeyShortcuts;
class CPreviewBubble;
class CPreviewPictures;
struct PreviewShown;
class CRegionSearchView;
class CScrubFollower;

#include "engine/player_core.h"
#include "panels/ctrl_wind.h"
#include "panels/list_wind.h"
#include "panels/m_status_bar.h"
#include "panels/play_wind.h"
#include "platform/qt/dialog.h"
#include "platform/sync.h"
#include "shell/camera_reader.h"
#include "shell/clip_marks.h"
#include "shell/main_dlg_notifier.h"
#include "shell/session_view.h"

constexpr platform::UINT IDD_MAIN_DLG = 134;

class CMainDlg : public platform::CDialogEx {
public:
    // Where the playing file came from; it decides the snapshot folder.
    static constexpr int kSourcePlaylist = 0;
    static constexpr int kSourceOpenButton = 1;
    static constexpr int kSourceDropped = 2;

    CMainDlg();
    ~CMainDlg() override;

    // The command hub: every id of the panel's table is handled here, wherever inside the panel it
    // was posted, and its wParam cleared so the normal routing ignores it.
    platform::BOOL PreTranslateMessage(platform::Message& message) override;

    // A file named on the command line (an absolute path): played once the window exists, as a
    // file dropped on the picture, so that its snapshots go to its own folder; from startMs on
    // when that is above 0, with marks marked (a restart reopening the file as it was).
    void PlayStartFile(const QString& path, int64_t startMs = 0, const ClipMarks& marks = {});
    // Several files (the command line, the open dialog) play side by side as a camera grid, in step
    // by their clocks (main_dlg_grid.cpp); a single one plays as any file does.
    // Folders among paths are cameras' folders, and files of one camera that follow on from each
    // other play as one timeline in one tile (camera_runs.h). Several files or a folder are read
    // first, off this thread: they start playing once read, a grid from startMs on.
    void PlayFiles(const QStringList& paths, int source, int64_t startMs = 0);
    // The file playing alone goes on through the other files its camera left in its folder, before
    // and after it, as a grid of one tile; nothing when the folder holds none.
    void PlayCameraRun();
    // The playlist's selected entries, in the list's order, played as PlayFiles plays several
    // files; one selected entry plays as a double click on it does. Nothing without a selection.
    void PlaySelectedEntries();
    bool HasSelectedEntries() const;
    // The files of the camera grid shown, in the order of its tiles; none without a grid.
    QStringList GridFiles() const;
    // The file being played and where it is; false when no file plays.
    bool GetPlayingFile(QString& path, int64_t& positionMs) const;
    // Every file open, absolute: the one playing, or every file of every camera of the grid; and
    // where it is (the file's position or the grid's moment). False when nothing is open.
    bool GetOpenFiles(QStringList& paths, int64_t& positionMs) const;

    // The keyboard's own steps, which no button has. SeekBy moves the playing position by deltaMs,
    // kept within the file, playing or paused (as a release of the position slider seeks).
    // StepVolume moves the volume slider and the master volume by whole steps, ending a mute.
    void SeekBy(int deltaMs);
    // What plays, as the review tools see it: the grid while one is shown, else the session's
    // file (nothing opened when none plays).
    CPlaybackView& ShownPlayback();
    const CPlaybackView& ShownPlayback() const;
    void StepVolume(int steps);
    // Whether the keyboard of this top-level window is the player's: the main window, or the
    // video pane while it is a full-screen window of its own.
    bool OwnsKeyboardOf(const QWidget& topLevel) const;
    // The recorder's clock (main_dlg_clock.cpp): the overlay over the full-screen picture turned
    // off or on, and the go-to dialog, which seeks while playing.
    void ToggleClockOverlay();
    void ShowGoTo();
    // The recorded time shown as UTC, or in the computer's zone again; remembered for later runs.
    void ToggleClockZone();
    // Seeks to the start of the next (direction 1) or previous (-1) activity, while playing.
    void JumpToActivity(int direction);
    StripContent StripContentNow() const;
    const CClockView* ClockView() const { return m_pClockView.get(); }
    const CFullScreenBar* FullScreenBar() const { return m_pFullScreenBar.get(); }
    // The clip to export (main_dlg_export.cpp): its start (which 0) or end (1) marked at the
    // playing position and shown on the activity strip; ExportClip hands the playing file and the
    // marked clip to the converter, as the convert button does.
    void SetClipMark(int which);
    void ExportClip();
    const ClipMarks& Marks() const { return m_marks; }
    // The search for movement in a region drawn over the picture (main_dlg_region.cpp): the next
    // drag over the picture draws the region (the caption menu's entry); EndRegionSearch stops a
    // search and hides what it found (Esc), false when none was shown or the picture is full screen,
    // where Esc is full screen's.
    void ArmRegionSearch();
    bool EndRegionSearch();
    const CRegionSearchView* RegionSearch() const { return m_pRegionSearch.get(); }

protected:
    platform::BOOL OnInitDialog() override;
    void OnSize(platform::UINT type, int width, int height) override;
    void OnPaint(QPainter& dc) override;
    void OnDestroy() override;
    // Esc does not close the panel.
    void OnCancel() override {}

    // Layout and life cycle (main_dlg.cpp).
    void CreatePanes();
    void RecalcLayout();
    void MovePanes();
    // Stops and frees the current session, then creates and attaches a new one when wanted;
    // 0 when the new one cannot be made.
    int ReplacePlayer(bool wantNew);
    // Replacing runs through here: the position thread sees either the old session or the new one.
    std::unique_ptr<CPlayerCore> SwapPlayer(std::unique_ptr<CPlayerCore> next);
    static void DisposePlayer(std::unique_ptr<CPlayerCore> player);
    // Attaches the session to the video pane and to a notifier of its own.
    void AttachPlayer(CPlayerCore& player);
    // Closes the notifier of the session just disposed; it is freed at the next replacement, as
    // it may be handing on the very notification being handled.
    void RetireNotifier();
    void OpenAndPlay(const QString& path, int source, bool replay = false);
    // A file that did not open: the controls go back to no file, and the user is told which file
    // failed and why.
    void ReportOpenFailure(const QString& path);
    // The controls as when no file is loaded: no name, the play look, no full screen.
    void ShowNoFile();
    // Seeks to m_nStartPositionMs once the new session takes seeks; gives up after a while.
    void SeekToStartPosition();
    // A seek the session refuses while the last one lands, or before its clock runs, is asked
    // again until it is taken: a key pressed twice in quick succession seeks twice.
    void SeekOrRetry(int64_t targetMs);
    // Strip 0 with m_strTip or strip 1 with m_strTip2, redrawn at once; only two-strip buttons.
    static void ShowStrip(CMButton& button, int strip);
    static void RedrawNow(platform::CWnd& window);
    void ReportPicturesShown();

    // Command hub (main_dlg_commands.cpp): one handler per id.
    void OnTogglePlaylist();
    void OnOpenFile();
    void OnStop();
    void OnSlower();
    void OnPlayPause();
    void OnFaster();
    void OnFrameStep();
    void OnFrameBack();
    void OnReviewSlower();
    void OnReviewFaster();
    void OnMute();
    void OnVolume();
    void OnSeek();
    void OnConvert();
    void OnPlaylistPlay();
    void OnToggleFullScreen();
    void OnSnapshot();
    void OnSnapshotWithClock();
    void TakeSnapshots(bool everyCamera, bool withClock);
    void OnPlayDroppedFile();
    // The selected camera's whole picture again.
    void OnZoomWhole();
    // A region was drawn over the picture: searched, or refused with a word when it is empty.
    void OnRegionDrawn();
    // Where the selected camera of what is shown takes a drawn region; null when nowhere.
    CRegionDragInput* ShownRegionDrag();
    void OnNothing() {}
    // The session's notification: the file has played out.
    void OnEndOfFile();
    void ApplySpeed();
    void ShowSpeed(int speed);
    QString SnapshotFolder();
    void LaunchConverter();
    // Starts the converter with the arguments made for its path and the language.
    void StartConverter(const std::function<QStringList(const QString&, uint32_t)>& argumentsFor);

    // The camera grid (main_dlg_grid.cpp). While it plays, the transport commands are its own:
    // true when the id was handled so.
    bool OnGridCommand(platform::WParam id);
    void PlayCameras(const std::vector<std::vector<CameraFile>>& cameras, int source, int64_t startMs = 0);
    void GoOnIntoCameraRun(const QString& path, const std::vector<CameraFile>& run);
    bool IsGridShown() const;
    void CloseGrid();
    void OnGridEnded();

    // Position thread (main_dlg_position.cpp).
    void StartPositionThread();
    void StopPositionThread();
    void PositionThread();
    void UpdatePositionSlider();

    CListWind m_wndList;
    CCtrlWind m_wndCtrl;
    CPlayWind m_wndPlay;
    CMStatusBar m_wndStatus;
    platform::Rect m_rcCtrl, m_rcList, m_rcPlay, m_rcStatus;
    int m_nLayout = 1;

    // The session is replaced and freed by the user-interface thread only, and only after it has
    // been swapped out of m_pPlayer under m_csPlayer; the position thread uses it only while it
    // holds m_csPlayer. So the thread never sees a session that is being stopped or freed, and the
    // user-interface thread never waits for a session's shut-down while holding the lock.
    // The user-interface thread reads m_pPlayer without the lock: it is the only writer.
    std::unique_ptr<CPlayerCore> m_pPlayer;  // written under m_csPlayer
    mutable platform::CriticalSection m_csPlayer;
    // The current session's notifier, and the one of the session before (user-interface thread).
    std::unique_ptr<CSessionNotifier> m_pNotifier;
    std::unique_ptr<CSessionNotifier> m_pRetiredNotifier;

    // The position thread loops while m_bPollRun is 1; m_pollStop wakes it from its pause.
    std::atomic<int> m_bPollRun{1};
    platform::Event m_pollStop{platform::ResetKind::Manual, false};
    platform::Thread m_hPollThread;

    QString m_strCurFile;
    int m_nSavedVolume = 0;
    int m_nSource = kSourcePlaylist;
    // The panel's own speed code: kept across files, so the next press continues from it.
    int m_nSpeed = 0;
    // Where a restart asked the start file to be played from, or where a seek the session refused
    // goes, until a seek there is taken.
    int64_t m_nStartPositionMs = 0;
    QTimer m_startSeekTimer;
    // The marks a restart asked the start file to have, until it has opened.
    ClipMarks m_startMarks;
    int m_nStartSeekTries = 0;

    // Pictures shown by every session, counted only when kPictureCountVariable is set and printed
    // to the standard error when the panel goes (for measuring the player from outside).
    std::shared_ptr<std::atomic<int64_t>> m_pPicturesShown;
    // The time of the last picture the playing session handed to the window, -1 before its first.
    // Paused, a relative seek counts from it: the position then follows the sound decoded ahead
    // of the picture, by as much as the sound output buffers, and the reviewer jumps from what
    // they see.
    std::shared_ptr<std::atomic<int64_t>> m_pLastPictureMs = std::make_shared<std::atomic<int64_t>>(-1);

    // The recorded time on screen, from OnInitDialog until OnDestroy.
    std::unique_ptr<CClockView> m_pClockView;
    std::unique_ptr<CActivityStrip> m_pActivityStrip;
    std::unique_ptr<CFullScreenBar> m_pFullScreenBar;
    void CreateClockView();

    // Pictures of the moment under the pointer over the slider and the strip, and the pane
    // following a dragged thumb; from OnInitDialog until OnDestroy.
    std::unique_ptr<CPreviewBubble> m_pPreviewBubble;
    std::unique_ptr<CPreviewPictures> m_pPreviewPictures;
    std::unique_ptr<CScrubFollower> m_pScrub;
    void CreatePreviews();
    void ShowPreview(int64_t lineMs, QPoint globalPoint, const QString& text);
    void HidePreview();
    void OnPreviewAnswer(const PreviewShown& shown);

    // From OnInitDialog until OnDestroy.
    std::unique_ptr<CRegionSearchView> m_pRegionSearch;
    void CreateRegionSearch();

    // Marks of the playing file; a different file starts without.
    ClipMarks m_marks;
    void ClearClipMarks();
    // From OnInitDialog until OnDestroy, after the position thread has ended: that thread reads its
    // length and position, which are atomics.
    std::unique_ptr<CGridController> m_pGrid;
    // The session's file as the review tools see it (ShownPlayback).
    CSessionView m_sessionView{SessionHooks()};
    CSessionView::Hooks SessionHooks();
    int64_t ShownPositionMs() const;
    QString CurrentFileAbsolute() const;
    // Reads the files given together, and a camera's files beside the one playing, off this thread.
    CCameraReader m_cameraReader;
    // The cameras of the last grid opened, which Play opens again once the grid has played to its
    // end or was stopped, as it does a single file; none once a single file is opened.
    CCameraReader::Cameras m_gridCameras;

    // The keys, active from OnInitDialog until OnDestroy.
    std::unique_ptr<CKeyShortcuts> m_pKeyShortcuts;
};

constexpr const char* kPictureCountVariable = "TELVANE_COUNT_PICTURES";
