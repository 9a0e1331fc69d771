#pragma once
// One export as the user asks for it: a file, or a stretch of it, written natively, as an MP4, or
// both, and its manifest beside them (export_manifest.h). The source is hashed first and must be
// the same file, unchanged in size, when the exports are done. The manifest is written last, under
// a temporary name: a job that fails leaves neither its files nor a manifest claiming them.
// Threads: as CRecordConverter::Convert.

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "engine/convert/record_converter.h"

struct ExportFormats {
    bool native = false;
    bool mp4 = true;
};

struct ExportJobResult {
    ConvertStatus status = ConvertStatus::kFailed;
    std::string detail;
    std::vector<std::string> written;  // the exports, in the order native, MP4
    std::string manifestPath;
};

// Names the program writes into manifests.
inline constexpr char kManifestProgram[] = "Kadrel (Telvane)";
std::string ProgramVersion();
// The login name of the user the process runs as.
std::string LoginName();

// The manifest's path for an export: "<name without extension>.manifest.json" beside it.
std::string ManifestPathFor(const std::string& exportPath);

// progress goes from 0 to 1 over the exports (the source's hash before them is not counted).
ExportJobResult RunExportJob(const std::string& source, const std::string& folder,
                             const std::optional<ConvertStretch>& stretch, const ExportFormats& formats,
                             const CRecordConverter::ProgressFn& progress = {},
                             const std::atomic<bool>* cancel = nullptr);
