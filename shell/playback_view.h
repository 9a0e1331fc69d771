#pragma once
// What is playing, as the review tools see it: one file's session or a grid of cameras, on one
// line of time. The clock label and overlay, the activity strip, the full-screen bar, Go-to, the
// jumps between activities, the clip marks, their export and the snapshots ask this view and
// nothing else, so each is written once and works the same on one file and on a grid.
//
// The line counts ms: from the file's start for one file, from the earliest start for a grid.
// Its position is the picture the reviewer sees (or the one a seek under way brings), not the
// sound decoded ahead of it.
//
// Threads: user-interface thread only.

#include <QString>
#include <cstdint>
#include <vector>

#include "engine/record/activity_finder.h"
#include "engine/recorded_clock.h"
#include "engine/snapshot/snapshot_stamp.h"

class CRegionDragInput;

// A file the view plays, and where it lies on the view's line.
struct LineFile {
    QString path;          // absolute
    int camera = 0;        // the tile showing it; 0 for one file
    int64_t offsetMs = 0;  // where the file's position 0 lies on the line
    int64_t durationMs = 0;
    RecordedClock clock;   // the file's own clock at its position 0

    int64_t EndMs() const { return offsetMs + durationMs; }
    bool Overlaps(int64_t fromMs, int64_t toMs) const { return offsetMs < toMs && EndMs() > fromMs; }
};

class CPlaybackView {
public:
    virtual ~CPlaybackView() = default;

    virtual bool IsOpened() const = 0;
    virtual bool IsPlaying() const = 0;
    virtual int64_t GetDuration() const = 0;  // ms
    virtual int64_t GetPosition() const = 0;  // ms on the line
    virtual void Play() = 0;
    virtual void Pause() = 0;
    // One picture on, and held there.
    virtual void StepFrame() = 0;
    // Speed codes as the engine's.
    virtual void SetSpeed(int speedCode) = 0;
    // Paused, the picture at the target is shown and held. False when the target lies off the
    // line or the seek cannot be asked for.
    virtual bool SeekTo(int64_t lineMs) = 0;

    // The recorder's clock at the line's position 0, as the selected camera's recorder tells it;
    // unknown when it does not.
    virtual RecordedClock GetRecordedClock() const = 0;
    // Activity, gaps and damage on the line, as far as they are known (the selected camera's in a
    // grid, with the stretches its camera has no file for).
    virtual ActivityTimeline GetTimeline() const = 0;

    // Every file on the line, camera by camera in clock order.
    virtual std::vector<LineFile> FilesOnLine() const = 0;
    virtual int CameraCount() const = 0;
    virtual int SelectedCamera() const = 0;
    // The file the camera shows now; empty when it shows none.
    virtual QString FileOfCamera(int camera) const = 0;
    // Where the camera's snapshots go; empty when nowhere.
    virtual QString SnapshotFolder(int camera) const = 0;
    // The picture the camera shows now, as a JPEG at path, stamped as asked; false when it shows
    // none or the stamp cannot be drawn.
    virtual bool TakeSnapshot(int camera, const char* path, const SnapshotStamp& stamp) = 0;
    // The size of the picture the camera shows now, in its own pixels; false when it shows none.
    virtual bool PictureSize(int camera, int& width, int& height) const = 0;
    // The camera's whole picture again, after a zoom; each camera keeps a zoom of its own.
    virtual void ResetZoom(int camera) = 0;
    // Where a region is drawn over the camera's picture; null when the view has no such camera.
    virtual CRegionDragInput* RegionDrag(int camera) = 0;
};
