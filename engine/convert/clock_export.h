#pragma once
// Export by recorded time: from each camera's run of files (camera_runs.h), the pictures its
// recorder stamped within a stretch of the clock, one MP4 per camera, named after the camera and
// the stretch's start, so that the cameras' MP4s of one stretch lie side by side. Each MP4 starts
// at the key picture at or before the stretch's start (the camera's first key picture when it
// began recording later) and ends with the last picture at or before its end; its creation_time
// is its first picture's recorded time. A file with nothing recorded in the stretch, or without a
// date on its clock, has no share in it: it is named in the plan and skipped.
// Threads: PlanClockExport is a pure function; ExportCamera as CRecordConverter::Convert.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/camera_runs.h"
#include "engine/clock_export_request.h"
#include "engine/convert/record_converter.h"

struct ClockExportFile {
    CameraRunFile facts;
    bool readable = false;  // a recording or a video the libraries open
};

// What ReadMediaFacts says of each path, in the order given.
std::vector<ClockExportFile> ReadClockExportFiles(const std::vector<std::string>& paths);

enum class ClockSkip {
    kUnreadable,        // neither a recording nor a video
    kNoClock,           // the file does not say when it was recorded
    kNoDate,            // its clock is a time of day alone, which no date places
    kNothingInStretch,  // nothing of it was recorded within the stretch
};

const char* ClockSkipText(ClockSkip reason);

// One file's share of the stretch.
struct ClockExportPiece {
    std::string path;
    ConvertStretch stretch;  // in ms from the file's start
    int64_t startEpochMs = 0;  // the clock at the file's start
};

struct ClockExportCamera {
    std::string name;                     // CameraNameOf its first file
    std::vector<ClockExportPiece> pieces;  // in clock order; never empty
};

struct ClockExportPlan {
    std::vector<ClockExportCamera> cameras;  // in the order of their first file as given
    std::vector<std::pair<std::string, ClockSkip>> skipped;  // in the order given
};

// The files as given one by one (RunNaming::StampedNamesOnly), cut to the stretch, which must be
// valid. A file takes part when it was recording at some moment of the stretch; one that begins at
// its very end holds no picture before it.
ClockExportPlan PlanClockExport(const std::vector<ClockExportFile>& files, const ClockStretch& stretch);

// "ch01_2025-12-10_02-10-00.mp4", the start in local time, in folder (the camera's first file's
// folder when empty); with part (a file's name without its extension) when a camera's files are
// written one by one: "ch01_2025-12-10_02-10-00_ch01_20251210020000.mp4".
std::string ClockExportPath(const std::string& cameraName, int64_t fromEpochMs, const std::string& folder,
                            const std::string& firstFile, const std::string& part = {});

// Where one file of a camera goes when exported natively: as ClockExportPath names it with the
// file's name as its part, with the file's own extension (".rec" when it has none) and "-native"
// before an ".mp4", so that no MP4 of the camera takes its name.
std::string ClockExportNativePath(const std::string& cameraName, int64_t fromEpochMs, const std::string& folder,
                                  const std::string& file);

// What became of one camera: one result when its files were joined into one MP4, else one per
// file, each with the files it holds.
struct ClockExportResult {
    std::vector<std::string> sources;
    ConvertResult result;
};

class CClockExporter {
public:
    explicit CClockExporter(const std::atomic<bool>* cancel = nullptr) : m_converter(cancel) {}

    // Recordings whose streams match are joined into one MP4; container files, and recordings
    // whose streams differ, give one MP4 each. kNoPictures when the camera recorded no picture up
    // to the stretch's end after all.
    std::vector<ClockExportResult> ExportCamera(const ClockExportCamera& camera, int64_t fromEpochMs,
                                                const std::string& folder,
                                                const CRecordConverter::ProgressFn& progress = {}) const;

private:
    CRecordConverter m_converter;
};
