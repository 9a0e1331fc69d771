/*
 * Exports the recordings that fall within a stretch of wall-clock time, one MP4 per camera where
 * the files allow it. ReadClockExportFiles gathers each file's facts. PlanClockExport sets aside,
 * each with a reason, the files that cannot contribute, and groups the rest into camera runs. Each
 * run's files become pieces holding the stretch in the file's own positions.
 * CClockExporter::ExportCamera then converts a camera's pieces into one file, or into one file per
 * piece when they cannot be joined. Output names come from the camera's name and the stretch's
 * local start time.
 */
#include "engine/convert/clock_export.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "engine/media_facts.h"

namespace {

// Checks go in order: unreadable, no clock, time of day only, then overlap. A file starting
// exactly at toEpochMs is skipped. One ending exactly at fromEpochMs is kept, since only an end
// before it counts.
std::optional<ClockSkip> SkipOf(const ClockExportFile& file, const ClockStretch& stretch) {
    if (!file.readable) return ClockSkip::kUnreadable;
    const RecordedClock& clock = file.facts.clock;
    if (clock.kind == ClockKind::None) return ClockSkip::kNoClock;
    if (clock.kind == ClockKind::TimeOfDay) return ClockSkip::kNoDate;
    const int64_t endMs = clock.startMs + file.facts.durationMs;
    if (clock.startMs >= stretch.toEpochMs || endMs < stretch.fromEpochMs) return ClockSkip::kNothingInStretch;
    return std::nullopt;
}

// The stretch on the file's own positions; from before its start is from its start.
ClockExportPiece PieceOf(const CameraRunFile& file, const ClockStretch& stretch) {
    const int64_t startMs = file.clock.startMs;
    // Only the start is clamped. Starting at 1000 with a stretch of 500 to 4000 gives positions 0
    // to 3000. The end is not limited to the file's duration.
    return {file.path, {std::max<int64_t>(0, stretch.fromEpochMs - startMs), stretch.toEpochMs - startMs}, startMs};
}

// "2025-12-10_02-10-00": no colons, which some file systems refuse.
std::string LocalTimeForName(int64_t epochMs) {
    std::string text = FormatClockAt(RecordedClock{ClockKind::DateTime, epochMs}, 0, ClockZone::Local);
    std::replace(text.begin(), text.end(), ' ', '_');
    std::replace(text.begin(), text.end(), ':', '-');
    return text;
}

// The file name without its last extension.
std::string StemOf(const std::string& path) { return std::filesystem::path(path).stem().string(); }

}  // namespace

// One entry for each path in the given order, unreadable ones included with readable false.
std::vector<ClockExportFile> ReadClockExportFiles(const std::vector<std::string>& paths) {
    std::vector<ClockExportFile> files;
    for (const std::string& path : paths) {
        const MediaFacts facts = ReadMediaFacts(path.c_str());
        files.push_back({{path, facts.clock, facts.durationMs, facts.width, facts.height}, facts.readable});
    }
    return files;
}

const char* ClockSkipText(ClockSkip reason) {
    switch (reason) {
        case ClockSkip::kUnreadable: return "neither a recording nor a video";
        case ClockSkip::kNoClock: return "says nothing of when it was recorded";
        case ClockSkip::kNoDate: return "its clock has no date";
        case ClockSkip::kNothingInStretch: return "nothing recorded in the stretch";
    }
    // For a value outside the four reasons.
    return "skipped";
}

ClockExportPlan PlanClockExport(const std::vector<ClockExportFile>& files, const ClockStretch& stretch) {
    ClockExportPlan plan;
    std::vector<CameraRunFile> taking;
    for (const ClockExportFile& file : files) {
        const std::optional<ClockSkip> skip = SkipOf(file, stretch);
        if (skip) plan.skipped.emplace_back(file.facts.path, *skip);
        else taking.push_back(file.facts);
    }
    // The runs index into taking, the files kept, not into files. Each camera is named from its
    // first piece's file name.
    for (const std::vector<int>& run : GroupCameraRuns(taking, RunNaming::StampedNamesOnly)) {
        ClockExportCamera camera;
        for (const int index : run) camera.pieces.push_back(PieceOf(taking[static_cast<size_t>(index)], stretch));
        camera.name = CameraNameOf(std::filesystem::path(camera.pieces.front().path).filename().string());
        plan.cameras.push_back(std::move(camera));
    }
    return plan;
}

std::string ClockExportPath(const std::string& cameraName, int64_t fromEpochMs, const std::string& folder,
                            const std::string& firstFile, const std::string& part) {
    // Without a folder, the output goes beside the first file. When that file has no directory
    // part either, the name is used alone.
    std::string target = folder.empty() ? std::filesystem::path(firstFile).parent_path().string() : folder;
    if (!target.empty() && target.back() != '/') target += '/';
    // With camera "front" and no part, the name is front_ followed by the local time, as in
    // "front_2025-12-10_02-10-00.mp4".
    std::string name = cameraName.empty() ? std::string("camera") : cameraName;
    name += '_' + LocalTimeForName(fromEpochMs);
    if (!part.empty()) name += '_' + part;
    return target + name + ".mp4";
}

std::string ClockExportNativePath(const std::string& cameraName, int64_t fromEpochMs, const std::string& folder,
                                  const std::string& file) {
    // The file's own stem is the part. The ".mp4" is then cut off to take the file's own extension
    // instead.
    const std::string mp4 = ClockExportPath(cameraName, fromEpochMs, folder, file, StemOf(file));
    const std::string stem = mp4.substr(0, mp4.size() - std::string(".mp4").size());
    std::string extension = std::filesystem::path(file).extension().string();
    if (extension.empty()) extension = ".rec";
    std::string lowered = extension;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    // An MP4 source, matched in any letter case, gets "-native" so it cannot share the name of the
    // converted copy. "/v/a.MP4" becomes "…_a-native.MP4", and a file without an extension gets
    // ".rec".
    return stem + (lowered == ".mp4" ? "-native" : "") + extension;
}

// The camera must have at least one piece, since the first piece's path is read without a check.
std::vector<ClockExportResult> CClockExporter::ExportCamera(const ClockExportCamera& camera, int64_t fromEpochMs,
                                                            const std::string& folder,
                                                            const CRecordConverter::ProgressFn& progress) const {
    const std::string& firstFile = camera.pieces.front().path;
    std::vector<std::string> paths;
    std::vector<ConvertStretch> stretches;
    std::vector<int64_t> starts;
    for (const ClockExportPiece& piece : camera.pieces) {
        paths.push_back(piece.path);
        stretches.push_back(piece.stretch);
        starts.push_back(piece.startEpochMs);
    }
    const std::string joined = ClockExportPath(camera.name, fromEpochMs, folder, firstFile);
    // A single piece is converted straight to the joined name with its own stretch.
    if (camera.pieces.size() == 1) return {{paths, m_converter.ConvertTo(firstFile, joined, progress, stretches[0])}};
    // Pieces with the same streams are joined into one MP4. Otherwise each gets its own file, told
    // apart by its source's stem.
    if (m_converter.SameStreams(paths)) return {{paths, m_converter.ConvertRunTo(paths, stretches, starts, joined, progress)}};
    std::vector<ClockExportResult> results;
    for (const ClockExportPiece& piece : camera.pieces) {
        const std::string wanted = ClockExportPath(camera.name, fromEpochMs, folder, firstFile, StemOf(piece.path));
        results.push_back({{piece.path}, m_converter.ConvertTo(piece.path, wanted, progress, piece.stretch)});
    }
    return results;
}
