#pragma once
// Which files are one camera's, for the window: the rule itself is the engine's (camera_runs.h
// there), here over the window's paths, with the readers that fill it from files.
//
// Pure functions of their inputs, except the Read* and *InFolder ones, which read files: any thread.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "engine/camera_runs.h"
#include "engine/recorded_clock.h"

struct CameraFile {
    QString path;
    RecordedClock clock;
    int64_t durationMs = 0;
    int width = 0;
    int height = 0;
};

// The engine's CameraNameKey of a name given as the window holds it.
QString CameraNameKey(const QString& fileName);

// The engine's GroupCameraRuns over the window's files.
std::vector<std::vector<int>> GroupCameraRuns(const std::vector<CameraFile>& files, RunNaming naming);

// Asked between files by the functions that read them: true when their answer is no longer wanted,
// and they may return what they have read so far.
using ReadStopped = std::function<bool()>;

// What ReadMediaFacts says of each path. A file it cannot read is kept, without a clock, so that
// opening it later says why it failed.
std::vector<CameraFile> ReadCameraFiles(const QStringList& paths, const ReadStopped& stopped = {});

// The cameras among paths given together (the command line, the open dialog, the playlist): the
// files grouped as RunNaming::StampedNamesOnly, in the order given, then each folder's files as
// RunNaming::SameKey.
std::vector<std::vector<CameraFile>> CamerasOf(const QStringList& paths, const ReadStopped& stopped = {});

// The videos and recordings of a folder, as the playlist scan finds them, in name order.
QStringList CameraFilesInFolder(const QString& folder);

// The run in its folder that the file belongs to, in clock order; the file alone when the folder
// holds no other file of its camera that follows on from it or that it follows, and nothing when
// the file is not among the folder's videos.
std::vector<CameraFile> CameraRunBeside(const QString& path, const ReadStopped& stopped = {});
