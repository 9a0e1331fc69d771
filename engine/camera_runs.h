#pragma once
// Which files are one camera's. Recorders keep one file per camera per hour or so, named after the
// camera and the time the file begins ("ch01_20261211100000.rec"); files of one camera never
// overlap in time, files of cameras recording side by side do. A run is one camera's files in clock
// order: the grid shows each run in a tile of its own, as one timeline, and the converter writes
// each run's share of a stretch of recorded time as one MP4.
//
// Pure functions of their inputs: any thread. Names and paths are UTF-8.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/recorded_clock.h"

struct CameraRunFile {
    std::string path;
    RecordedClock clock;
    int64_t durationMs = 0;
    int width = 0;
    int height = 0;
};

// A recorder's next file may begin a moment before the last one ended.
inline constexpr int64_t kFollowOnSlackMs = 2000;

// The part of a file's name that names its camera: the name without the time stamp in it (the first
// run of four or more digits and every digit and separator after it up to the extension), with a
// "*" in its place. Empty when the name carries no such stamp, and so says nothing about its camera.
std::string CameraNameKey(const std::string& fileName);

// The camera's name for the files of a run, for the names of what is made from them: the key
// without its "*" and extension ("ch01_*.rec" gives "ch01"); the name without its extension when
// it carries no stamp.
std::string CameraNameOf(const std::string& fileName);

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
std::vector<std::vector<int>> GroupCameraRuns(const std::vector<CameraRunFile>& files, RunNaming naming);
