/*
 * Exports a source as a copy of its own kind and gathers the StretchFacts for its manifest. A
 * recording file goes through StretchCopy: its file header is written first, then each kept frame,
 * with the frame header reread from the source beside the payload the reader gave. These go into a
 * HashedOutput behind a PendingOutput, which is committed only when copying, flushing and hashing
 * all succeed. Any other source goes through ContainerPass and is hashed after it is written.
 * Survey runs the same StretchCopy with no output, yielding an export's facts without writing one.
 */
#include "engine/convert/native_export.h"

#include <algorithm>

#include "engine/convert/container_pass.h"
#include "engine/convert/hashed_output.h"
#include "engine/convert/pending_output.h"
#include "engine/convert/record_packet_source.h"
#include "engine/convert/source_state.h"
#include "engine/record/activity_finder.h"
#include "engine/record/record_format.h"
#include "engine/recorded_clock_source.h"

extern "C" {
#include <libavcodec/packet.h>
}

using av_handles::PacketPtr;
using namespace record_format;

namespace {

// The walk that finds gaps and damage runs beside the copy; a stretch's end is reached long
// before it matters how long the walk of a whole file takes, so its wait is bounded.
constexpr uint32_t kActivityWaitMs = 30'000;
// Progress is reported only after it has grown by at least a hundredth since the last report.
constexpr double kNativeProgressStep = 0.01;

// Clips each span of the kind that touches fromMs..toMs to that range, in the timeline's order. A
// span ending at 500 with fromMs 500 still counts, as a zero-length span at 500.
std::vector<PositionSpan> SpansWithin(const ActivityTimeline& timeline, TimelineSpanKind kind, int64_t fromMs,
                                      int64_t toMs) {
    std::vector<PositionSpan> within;
    for (const TimelineSpan& span : timeline.spans) {
        if (span.kind != kind || span.endMs < fromMs || span.startMs > toMs) continue;
        within.push_back({std::max(span.startMs, fromMs), std::min(span.endMs, toMs)});
    }
    return within;
}

// One pass over a stretch of a recording: copies its frames to an output, or only counts them.
class StretchCopy {
public:
    StretchCopy(const std::atomic<bool>* cancel, const CRecordConverter::ProgressFn& progress)
        : m_cancel(cancel), m_progress(progress) {}

    // output may be null.
    ConvertStatus Run(const std::string& source, const std::optional<ConvertStretch>& stretch, HashedOutput* output,
                      StretchFacts* facts, std::string* detail) {
        facts->asked = stretch;
        // The source's state is taken before reading and checked with HeldBy after the copy; a
        // false answer ends the run with kCannotRead instead of an export.
        const SourceState before = SourceState::Of(source);
        ConvertStatus status = Start(source, stretch, output, detail);
        if (status == ConvertStatus::kOk) status = CopyFrames(stretch, output, facts, detail);
        if (status != ConvertStatus::kOk) return status;
        // When no key picture was reached, nothing was counted. Export then neither finishes nor
        // commits the output.
        if (facts->pictures == 0) return ConvertStatus::kNoPictures;
        if (!before.HeldBy(source, detail)) return ConvertStatus::kCannotRead;
        // The gaps, damage and clock are filled only after a successful copy, and walked is set
        // last, so facts with walked false carry none of them.
        NoteTimeline(facts);
        facts->walked = true;
        return ConvertStatus::kOk;
    }

private:
    bool Cancelled() const { return m_cancel && m_cancel->load(); }

    // Opens the source, writes its file header and places the reader at the stretch's key picture.
    ConvertStatus Start(const std::string& source, const std::optional<ConvertStretch>& stretch, HashedOutput* output,
                        std::string* detail) {
        const ConvertStatus opened = m_source.Open(source);
        if (opened != ConvertStatus::kOk) return opened;
        // The file header comes from the raw bytes and is written before any frame, so the export
        // opens like a recording of the same format.
        uint8_t header[kFileHeaderSize];
        if (!m_raw.Open(source.c_str(), PosixReadFile::Sharing::Shared) ||
            m_raw.ReadAt(0, header, sizeof header) != sizeof header) {
            return ConvertStatus::kCannotRead;
        }
        if (output && !output->Write(header, sizeof header, detail)) return ConvertStatus::kCannotWrite;
        // No key picture at or before the start: the stretch starts at the recording's first one.
        if (stretch && !m_source.SeekToKeyFrameAtOrBefore(stretch->fromMs) &&
            m_source.Open(source) != ConvertStatus::kOk) {
            return ConvertStatus::kCannotRead;
        }
        // Sound is cut at the sound position matching the stretch's end, while pictures are cut at
        // toMs itself.
        if (stretch) m_nEndAudioMs = m_source.File().VideoToAudioMs(stretch->toMs);
        return ConvertStatus::kOk;
    }

    ConvertStatus CopyFrames(const std::optional<ConvertStretch>& stretch, HashedOutput* output, StretchFacts* facts,
                             std::string* detail) {
        for (PacketPtr packet = m_source.Next(); packet; packet = m_source.Next()) {
            if (Cancelled()) return ConvertStatus::kCancelled;
            const bool picture = packet->stream_index == 0;
            // Frames before the first key picture could not be decoded from the export.
            if (facts->pictures == 0 && !(picture && (packet->flags & AV_PKT_FLAG_KEY))) continue;
            // The first picture past toMs ends the loop; a sound frame past the sound end is
            // skipped without ending it. With toMs 10000, a picture at 10040 stops the copy.
            if (stretch && picture && packet->pts > stretch->toMs) break;
            if (stretch && !picture && packet->pts > m_nEndAudioMs) continue;
            // On a failed copy, m_nStatus tells whether the reread or the write failed.
            if (output && !CopyFrame(packet.get(), output, detail)) return m_nStatus;
            Count(packet.get(), facts);
            Report(stretch, packet.get(), facts);
        }
        return Cancelled() ? ConvertStatus::kCancelled : ConvertStatus::kOk;
    }

    // The frame's own header, read again from the source, and the payload the reader handed out.
    bool CopyFrame(const AVPacket* packet, HashedOutput* output, std::string* detail) {
        uint8_t header[kFrameHeaderSize];
        // m_nStatus is set before each step, so a false return carries the step that failed.
        m_nStatus = ConvertStatus::kCannotRead;
        // The header at the packet's pos must announce the payload size the reader handed out. A
        // negative pos or another size means the bytes differ from what the reader saw.
        if (packet->pos < 0 || m_raw.ReadAt(uint64_t(packet->pos), header, sizeof header) != sizeof header ||
            DecodeFrameHeader(header).payloadSize != uint32_t(packet->size)) {
            *detail = "the source changed while it was exported";
            return false;
        }
        m_nStatus = ConvertStatus::kCannotWrite;
        return output->Write(header, sizeof header, detail) && output->Write(packet->data, size_t(packet->size), detail);
    }

    static void Count(const AVPacket* packet, StretchFacts* facts) {
        if (packet->stream_index != 0) {
            ++facts->soundFrames;
            return;
        }
        // The first picture counted is the key picture that opened the copy. lastPictureMs takes
        // the largest pts, so a picture stamped earlier than the one before it does not lower it.
        if (facts->pictures++ == 0) facts->firstPictureMs = packet->pts;
        facts->lastPictureMs = std::max(facts->lastPictureMs, int64_t(packet->pts));
    }

    void Report(const std::optional<ConvertStretch>& stretch, const AVPacket* packet, const StretchFacts* facts) {
        if (!m_progress) return;
        double fraction = m_source.Fraction();
        // With a stretch, pictures report their place in it: a first picture at 2000 and toMs
        // 12000 put a picture at 7000 at 0.5. Sound frames, and a whole-file copy, report the
        // reader's own fraction.
        if (stretch && packet->stream_index == 0) {
            const double length = double(stretch->toMs - facts->firstPictureMs);
            fraction = length > 0 ? std::clamp(double(packet->pts - facts->firstPictureMs) / length, 0.0, 1.0) : 1.0;
        }
        // Only a rise of at least kNativeProgressStep is reported; a lower fraction never is.
        if (fraction - m_reported < kNativeProgressStep) return;
        m_reported = fraction;
        m_progress(fraction);
    }

    void NoteTimeline(StretchFacts* facts) {
        CRecordFile& file = m_source.File();
        // Waits at most kActivityWaitMs; whatever timeline GetActivity gives after that is used as
        // it is.
        file.WaitIndexComplete(kActivityWaitMs);
        const ActivityTimeline timeline = file.GetActivity();
        // Gaps and damage are clipped to the pictures actually written, not to the stretch asked.
        facts->gaps = SpansWithin(timeline, TimelineSpanKind::Gap, facts->firstPictureMs, facts->lastPictureMs);
        facts->damaged = SpansWithin(timeline, TimelineSpanKind::Damage, facts->firstPictureMs, facts->lastPictureMs);
        facts->clock = RecordingClock(file);
    }

    const std::atomic<bool>* m_cancel;
    const CRecordConverter::ProgressFn& m_progress;
    RecordPacketSource m_source;
    PosixReadFile m_raw;  // the source's bytes as they are, beside the reader's view
    // Sound frames with a pts past this value, the stretch's end on the sound clock, are not
    // copied.
    int64_t m_nEndAudioMs = 0;
    ConvertStatus m_nStatus = ConvertStatus::kOk;  // why the last frame was not copied
    // Starts at -1, so the first fraction, even 0, is reported.
    double m_reported = -1.0;
};

}  // namespace

NativeExportResult CNativeExporter::Export(const std::string& source, const std::string& folder,
                                           const std::optional<ConvertStretch>& stretch,
                                           const CRecordConverter::ProgressFn& progress) const {
    NativeExportResult exported;
    ConvertResult& result = exported.result;
    // Checked before anything is created, so an inverted stretch leaves no file behind.
    if (stretch && !stretch->IsValid()) {
        result.detail = "the stretch ends before it starts";
        return exported;
    }
    // Any source that is not a recording file goes to ExportContainer.
    if (!IsRecordFile(source.c_str())) return ExportContainer(source, folder, stretch, progress);
    PendingOutput pending;
    HashedOutput output;
    // The export is written to the temporary path and takes its final name only at Commit, which a
    // failed run never reaches.
    if (!pending.Create(NativePathFor(source, folder, stretch), &result.detail) ||
        !output.Open(pending.TemporaryPath(), &result.detail)) {
        result.status = ConvertStatus::kCannotWrite;
        return exported;
    }
    result.status = StretchCopy(m_cancel, progress).Run(source, stretch, &output, &exported.facts, &result.detail);
    // Finish must come before Commit: the flush can still fail on a full disk, and the digest
    // exists only after it.
    if (result.status == ConvertStatus::kOk &&
        (!output.Finish(&exported.digest, &result.detail) || !pending.Commit(&result.outputPath, &result.detail))) {
        result.status = ConvertStatus::kCannotWrite;
    }
    if (result.status == ConvertStatus::kOk) {
        result.pictures = exported.facts.pictures;
        // A final 1.0 is sent, since the step rule may have held back the last fractions.
        if (progress) progress(1.0);
    }
    return exported;
}

// A container is copied stream by stream into a file of its own kind. Its writer goes back to
// complete the file's header at the end, so the digest is taken from the finished file.
NativeExportResult CNativeExporter::ExportContainer(const std::string& source, const std::string& folder,
                                                    const std::optional<ConvertStretch>& stretch,
                                                    const CRecordConverter::ProgressFn& progress) const {
    NativeExportResult exported;
    ConvertResult& result = exported.result;
    ContainerPass pass(m_cancel, progress, ContainerPass::Output::kSameKind);
    result.status = pass.Open(source, &result.detail);
    if (result.status != ConvertStatus::kOk) return exported;
    PendingOutput pending;
    if (!pending.Create(NativePathFor(source, folder, stretch), &result.detail)) {
        result.status = ConvertStatus::kCannotWrite;
        return exported;
    }
    result.status = pass.Run(pending.TemporaryPath(), stretch, &result.detail);
    // The container writer completes the file during Run, so the digest is read from the temporary
    // file before it is committed.
    if (result.status == ConvertStatus::kOk && (!DigestFile(pending.TemporaryPath(), &exported.digest, &result.detail) ||
                                                !pending.Commit(&result.outputPath, &result.detail))) {
        result.status = ConvertStatus::kCannotWrite;
    }
    // Only asked and pictures are filled here. walked stays false, so the facts carry no gaps,
    // damage or picture times.
    exported.facts.asked = stretch;
    exported.facts.pictures = result.pictures = pass.Pictures();
    return exported;
}

ConvertStatus CNativeExporter::Survey(const std::string& source, const std::optional<ConvertStretch>& stretch,
                                      StretchFacts* facts, std::string* detail) const {
    // Only recording files can be walked; Survey has no container path.
    if (!IsRecordFile(source.c_str())) return ConvertStatus::kNotRecording;
    // With no output, Start writes no header and CopyFrame never runs, so frames are only counted
    // and no progress is reported.
    return StretchCopy(m_cancel, {}).Run(source, stretch, nullptr, facts, detail);
}
