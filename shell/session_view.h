#pragma once
// The view of one file's session: the main panel's own, which replaces the session for every file
// it opens, so the view asks the panel for the session each time and never keeps one.
//
// User-interface thread only.

#include <functional>

#include "shell/playback_view.h"

class CPlayerCore;

class CSessionView : public CPlaybackView {
public:
    struct Hooks {
        std::function<CPlayerCore*()> session;
        // The file the session plays, absolute; where snapshots of it go.
        std::function<QString()> file;
        // The picture the reviewer sees, ms from the file's start.
        std::function<int64_t()> shownPosition;
        // Where snapshots go: the folder of the playlist or of the dropped file.
        std::function<QString()> snapshotFolder;
        // Asks for a seek, and again until the session takes it.
        std::function<void(int64_t)> seek;
        // The video pane's zoom back to the whole picture, and its drawing of regions.
        std::function<void()> resetZoom;
        std::function<CRegionDragInput*()> regionDrag;
    };
    explicit CSessionView(Hooks hooks) : m_hooks(std::move(hooks)) {}

    bool IsOpened() const override;
    bool IsPlaying() const override;
    int64_t GetDuration() const override;
    int64_t GetPosition() const override;
    void Play() override;
    void Pause() override;
    void StepFrame() override;
    void SetSpeed(int speedCode) override;
    bool SeekTo(int64_t lineMs) override;
    RecordedClock GetRecordedClock() const override;
    ActivityTimeline GetTimeline() const override;
    std::vector<LineFile> FilesOnLine() const override;
    int CameraCount() const override { return IsOpened() ? 1 : 0; }
    int SelectedCamera() const override { return 0; }
    QString FileOfCamera(int camera) const override;
    QString SnapshotFolder(int camera) const override;
    bool TakeSnapshot(int camera, const char* path, const SnapshotStamp& stamp) override;
    bool PictureSize(int camera, int& width, int& height) const override;
    void ResetZoom(int camera) override;
    CRegionDragInput* RegionDrag(int camera) override;

private:
    CPlayerCore* Opened() const;

    Hooks m_hooks;
};
