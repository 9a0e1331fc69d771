#pragma once
// Which files are one camera's. Recorders keep one file per camera per hour or so, named after the
// camera and the time the file begins ("ch01_20261211100000.rec"); files of one camera never
// overlap in time, files of cameras recording side by side do. A run is one camera's files in clock
// order; the grid shows each run in a tile of its own, as one timeline.
//
// Pure functions of their inputs, except the Read* and *InFolder ones, which read files: any thread.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "engine/recorded_clock.h"

struct CameraFile {
    QString path;
    RecordedClock clock;
    int64_t durationMs = 0;
    int width = 0;
    int height = 0;
};

// A recorder's next file may begin a moment before the last one ended.
inline constexpr int64_t kFollowOnSlackMs = 2000;

// The part of a file's name that names its camera: the name without the time stamp in it (the first
// run of four or more digits and every digit and separator after it up to the extension). Empty
// when the name carries no such stamp, and so says nothing about its camera.
QString CameraNameKey(const QString& fileName);

enum class RunNaming {
    // Files named alike (the same non-empty key) may be one camera's: files given one by one.
    StampedNamesOnly,
    // The files are one camera's unless their names say otherwise: a folder of one camera's files.
    SameKey,
};

// The runs among files: each a list of indices into files in clock order; files join a run when
// they lie in the same folder, have pictures of the same size, clocks of the same kind, names that
// may be the same camera's, and follow on from its last file. Runs come in the order of their
// first file in files; a file without a clock is a run of its own.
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
