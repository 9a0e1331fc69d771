#pragma once
// One export as the user asks for it: a file, or a stretch of it, written natively, as an MP4, or
// both, and its manifest beside them (export_manifest.h); or a camera's files of a stretch of
// recorded time, each written natively and all of them joined into one MP4 where they can be,
// with one manifest for them all. The sources are hashed first and must be the same files,
// unchanged in size, when the exports are done. An MP4 with the recorded time burnt in replaces
// the plain one (clock_burn.h) and the manifest calls it a viewing copy. The manifest is written
// last, under a temporary name: a job that fails leaves neither its files nor a manifest claiming
// them.
// Threads: as CRecordConverter::Convert.

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/clock_export_request.h"
#include "engine/convert/clock_export.h"
#include "engine/convert/record_converter.h"

// One source of an export and the stretch of it taken.
struct ExportSource {
    std::string path;
    std::optional<ConvertStretch> stretch;
    std::string nativePath;  // the native export's wanted path; empty: NativePathFor in the folder
};

// An MP4 written from some of the sources: one each, or one that joins several.
struct ExportedMp4 {
    std::vector<size_t> sources;    // indexes into the request's sources, in the MP4's order
    std::vector<int64_t> shiftsMs;  // for each: where its position 0 lies after the first's
    ConvertResult result;
};

using Mp4Writer = std::function<std::vector<ExportedMp4>(const CRecordConverter::ProgressFn& progress,
                                                         const std::atomic<bool>* cancel)>;

struct ExportRequest {
    std::vector<ExportSource> sources;
    std::string folder;  // empty: beside each source
    ExportFormats formats;
    Mp4Writer writeMp4;  // empty: each source converted on its own (CRecordConverter::Convert)
    std::string manifestPath;  // the manifest's wanted path; empty: ManifestPathFor the first export
};

struct ExportJobResult {
    ConvertStatus status = ConvertStatus::kFailed;
    std::string detail;
    std::vector<std::string> written;  // the exports, in the order native, MP4
    std::string manifestPath;
    std::vector<std::string> empty;    // sources with no picture of the stretch: left out
};

// Names the program writes into manifests.
inline constexpr char kManifestProgram[] = "Kadrel (Telvane)";
// The login name of the user the process runs as.
std::string LoginName();

// The manifest's path for an export: "<name without extension>.manifest.json" beside it.
std::string ManifestPathFor(const std::string& exportPath);

// progress goes from 0 to 1 over the exports (the sources' hash before them is not counted). A
// source with no picture of its stretch is left out; kNoPictures when that leaves nothing.
ExportJobResult RunExportJob(const ExportRequest& request, const CRecordConverter::ProgressFn& progress = {},
                             const std::atomic<bool>* cancel = nullptr);
// One file, or a stretch of it, into folder.
ExportJobResult RunExportJob(const std::string& source, const std::string& folder,
                             const std::optional<ConvertStretch>& stretch, const ExportFormats& formats,
                             const CRecordConverter::ProgressFn& progress = {},
                             const std::atomic<bool>* cancel = nullptr);

// The export of one camera's files of a stretch of recorded time, named as clock_export.h names them.
ExportRequest CameraExportRequest(const ClockExportCamera& camera, int64_t fromEpochMs, const std::string& folder,
                                  const ExportFormats& formats);
