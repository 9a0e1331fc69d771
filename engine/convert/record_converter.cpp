/*
 * Names the output files of conversions and native exports and sends each conversion down the path
 * that fits its source. ConvertTo checks the stretch, then routes a file IsRecordFile accepts
 * through ProbeRecording and a ConversionPass, and any other file through a ContainerPass. Both
 * paths write through WriteOutput, so the output only takes its final name after the pass returned
 * kOk and the pending file was committed. SameStreams and ConvertRunTo join several recordings
 * into one MP4, with every piece placed by its start relative to the first. The picture count is
 * read from the pass only when the result is kOk.
 */
#include "engine/convert/record_converter.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>

#include "engine/convert/container_pass.h"
#include "engine/convert/conversion_pass.h"
#include "engine/convert/pending_output.h"
#include "engine/convert/record_probe.h"
#include "engine/record/record_file.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

std::string Lowered(std::string text) {
    // The cast to unsigned char keeps bytes above 127 inside the range std::tolower accepts.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// "1-02-03" for 1 h 2 min 3 s: no colons, which some file systems refuse.
std::string OffsetForName(int64_t ms) {
    // Milliseconds are cut to whole seconds and hours are not wrapped: 65 500 ms gives "0-01-05",
    // and 90 000 000 ms gives "25-00-00".
    const int64_t seconds = ms / 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%lld-%02lld-%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

// Runs write into a hidden file beside wanted, which takes its name only once write succeeded.
ConvertResult WriteOutput(const std::string& wanted,
                          const std::function<ConvertStatus(const std::string& path, std::string* detail)>& write) {
    // The status starts as kFailed, and outputPath is only filled in by a successful Commit.
    ConvertResult result;
    PendingOutput output;
    if (!output.Create(wanted, &result.detail)) {
        result.status = ConvertStatus::kCannotWrite;
        return result;
    }
    // The write callback only ever sees the temporary path, and its status becomes the result's
    // status.
    result.status = write(output.TemporaryPath(), &result.detail);
    // Commit is only tried after kOk. A write that succeeded but cannot be committed still ends as
    // kCannotWrite.
    if (result.status == ConvertStatus::kOk && !output.Commit(&result.outputPath, &result.detail)) {
        result.status = ConvertStatus::kCannotWrite;
    }
    return result;
}

// The MP4's streams are set up from the first recording; a later one must fit them.
bool MuxerTakesBoth(const RecordStreams& first, const RecordStreams& later) {
    // With no sound, both sides carry audioCodec 0 after probing. A soundless recording therefore
    // never fits one with sound.
    return first.videoCodec == later.videoCodec && first.width == later.width && first.height == later.height &&
           first.audioCodec == later.audioCodec && first.sampleRate == later.sampleRate &&
           first.channels == later.channels && first.aacFrameSamples == later.aacFrameSamples;
}

}  // namespace

// The log level is process-wide, so from here on only fatal library messages reach the console.
void QuietConverterLibraries() { av_log_set_level(AV_LOG_FATAL); }

const char* ConvertStatusText(ConvertStatus status) {
    switch (status) {
        case ConvertStatus::kOk: return "converted";
        case ConvertStatus::kCancelled: return "cancelled";
        case ConvertStatus::kNotRecording: return "not a recording";
        case ConvertStatus::kCannotRead: return "the recording cannot be opened";
        case ConvertStatus::kNoPictures: return "the recording holds no picture to start with";
        case ConvertStatus::kBadSound: return "the sound of the recording cannot be read";
        case ConvertStatus::kCannotWrite: return "the MP4 file cannot be written";
        case ConvertStatus::kFailed: return "the conversion failed";
    }
    // Reached only by a status value outside the listed enumerators.
    return "the conversion failed";
}

namespace {

struct NameParts {
    std::string folder;     // ends in '/' unless empty
    std::string stem;       // the name without its extension
    std::string extension;  // with its dot; may be empty
};

// Example: "/v/cam.01.rec" with folder "out" gives folder "out/", stem "cam.01" and extension
// ".rec". The dot is searched for in the name only, so a dot in a folder name is never taken for
// an extension.
NameParts PartsOf(const std::string& source, const std::string& folder) {
    const size_t slash = source.rfind('/');
    const std::string name = slash == std::string::npos ? source : source.substr(slash + 1);
    NameParts parts;
    // With no folder given and no slash in source, the folder is empty, so the output is written
    // relative to the current directory.
    parts.folder = folder.empty() ? source.substr(0, slash == std::string::npos ? 0 : slash + 1) : folder;
    if (!parts.folder.empty() && parts.folder.back() != '/') parts.folder += '/';
    size_t dot = name.rfind('.');
    // A name starting with its only dot, such as ".rec", is all stem and has no extension.
    if (dot == 0 || dot == std::string::npos) dot = name.size();
    parts.stem = name.substr(0, dot);
    parts.extension = name.substr(dot);
    return parts;
}

std::string StretchForName(const std::optional<ConvertStretch>& stretch) {
    if (!stretch) return {};
    // Example: 65 000 to 80 000 ms gives "_0-01-05_0-01-20".
    return "_" + OffsetForName(stretch->fromMs) + "_" + OffsetForName(stretch->toMs);
}

}  // namespace

std::string Mp4PathFor(const std::string& recording, const std::string& folder,
                       const std::optional<ConvertStretch>& stretch) {
    const NameParts parts = PartsOf(recording, folder);
    // Recordings often carry a container's extension; the MP4 must not take the recording's name.
    const bool sameName = !stretch && Lowered(parts.extension) == ".mp4";
    return parts.folder + parts.stem + StretchForName(stretch) + (sameName ? "-converted" : "") + ".mp4";
}

std::string NativePathFor(const std::string& source, const std::string& folder,
                          const std::optional<ConvertStretch>& stretch) {
    const NameParts parts = PartsOf(source, folder);
    // Examples: "cam" becomes "cam-copy.rec". "cam.rec" with a stretch becomes
    // "cam_0-01-05_0-01-20.rec". "cam.mp4" with the same stretch becomes
    // "cam_0-01-05_0-01-20-native.mp4". Without a stretch, "cam.mp4" becomes "cam-copy.mp4".
    const std::string extension = parts.extension.empty() ? std::string(".rec") : parts.extension;
    std::string suffix;
    if (!stretch) suffix = "-copy";
    else if (Lowered(extension) == ".mp4") suffix = "-native";
    return parts.folder + parts.stem + StretchForName(stretch) + suffix + extension;
}

std::string Mp4CreationTime(const RecordedClock& clock, int64_t positionMs) {
    // Any clock kind other than DateTime has no date to give, so the result is empty.
    if (clock.kind != ClockKind::DateTime) return {};
    return FormatClockIso8601(clock, positionMs, ClockZone::Utc);
}

ConvertResult CRecordConverter::Convert(const std::string& recording, const std::string& folder,
                                        const ProgressFn& progress, const std::optional<ConvertStretch>& stretch) const {
    return ConvertTo(recording, Mp4PathFor(recording, folder, stretch), progress, stretch);
}

ConvertResult CRecordConverter::ConvertTo(const std::string& file, const std::string& wantedPath,
                                          const ProgressFn& progress, const std::optional<ConvertStretch>& stretch) const {
    // An invalid stretch (negative start, or end at or before start, such as 5000 to 5000) returns
    // kFailed with this detail before any file is opened.
    if (stretch && !stretch->IsValid()) {
        ConvertResult result;
        result.detail = "the stretch ends before it starts";
        return result;
    }
    // A file IsRecordFile rejects is handed to the container path, where ContainerPass::Open
    // decides whether it can be read.
    if (IsRecordFile(file.c_str())) return ConvertRecording(file, wantedPath, progress, stretch);
    return ConvertContainer(file, wantedPath, progress, stretch);
}

ConvertResult CRecordConverter::ConvertRunTo(const std::vector<std::string>& recordings,
                                             const std::vector<ConvertStretch>& stretches,
                                             const std::vector<int64_t>& startsMs, const std::string& wantedPath,
                                             const ProgressFn& progress) const {
    ConvertResult probed;
    // Empty or mismatched lists return kFailed with an empty detail.
    if (recordings.empty() || stretches.size() != recordings.size() || startsMs.size() != recordings.size()) {
        return probed;
    }
    std::vector<RecordingPiece> pieces;
    for (size_t i = 0; i < recordings.size(); ++i) {
        // One invalid stretch fails the whole run before anything is probed or written.
        if (!stretches[i].IsValid()) return probed;
        // Starts are made relative to the first: starts 1000 and 61000 place the pieces at 0 and
        // 60000 ms.
        pieces.push_back({recordings[i], stretches[i], startsMs[i] - startsMs.front()});
    }
    RecordStreams streams;
    // Only the first recording is probed. The later ones are taken to fit its streams, which
    // SameStreams checks beforehand.
    probed.status = ProbeRecording(recordings.front(), m_cancel, &streams, &probed.detail);
    if (probed.status != ConvertStatus::kOk) return probed;
    // The pass is built outside the write callback so that Pictures can still be read once
    // WriteOutput returns.
    ConversionPass pass(streams, m_cancel, progress);
    ConvertResult result = WriteOutput(wantedPath, [&](const std::string& path, std::string* detail) {
        return pass.Run(pieces, path, detail);
    });
    if (result.status == ConvertStatus::kOk) result.pictures = pass.Pictures();
    return result;
}

// Each recording is probed in turn. A non-recording, a probe failure or a cancellation gives
// false, and an empty list gives true.
bool CRecordConverter::SameStreams(const std::vector<std::string>& recordings) const {
    std::optional<RecordStreams> first;
    for (const std::string& recording : recordings) {
        RecordStreams streams;
        std::string detail;
        if (!IsRecordFile(recording.c_str()) ||
            ProbeRecording(recording, m_cancel, &streams, &detail) != ConvertStatus::kOk) {
            return false;
        }
        if (!first) first = streams;
        else if (!MuxerTakesBoth(*first, streams)) return false;
    }
    return true;
}

ConvertResult CRecordConverter::ConvertRecording(const std::string& recording, const std::string& mp4Path,
                                                 const ProgressFn& progress,
                                                 const std::optional<ConvertStretch>& stretch) const {
    RecordStreams streams;
    ConvertResult probed;
    // Probing comes first, so a recording that cannot be read fails before any output file is
    // created.
    probed.status = ProbeRecording(recording, m_cancel, &streams, &probed.detail);
    if (probed.status != ConvertStatus::kOk) return probed;
    ConversionPass pass(streams, m_cancel, progress);
    // The callback captures by reference and runs synchronously inside WriteOutput, while pass and
    // stretch are still alive.
    ConvertResult result = WriteOutput(mp4Path, [&](const std::string& path, std::string* detail) {
        return pass.Run(recording, path, stretch, detail);
    });
    if (result.status == ConvertStatus::kOk) result.pictures = pass.Pictures();
    return result;
}

ConvertResult CRecordConverter::ConvertContainer(const std::string& file, const std::string& mp4Path,
                                                 const ProgressFn& progress,
                                                 const std::optional<ConvertStretch>& stretch) const {
    ContainerPass pass(m_cancel, progress);
    // Opened before the output is made, so a file that is no video leaves nothing behind.
    ConvertResult result;
    result.status = pass.Open(file, &result.detail);
    if (result.status != ConvertStatus::kOk) return result;
    // The whole result is replaced, so the detail from Open is not kept.
    result = WriteOutput(mp4Path, [&](const std::string& path, std::string* detail) {
        return pass.Run(path, stretch, detail);
    });
    if (result.status == ConvertStatus::kOk) result.pictures = pass.Pictures();
    return result;
}
