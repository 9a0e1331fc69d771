/*
 * Turns one or more recordings into one MP4 through m_muxer. Pictures are copied as they are, AAC
 * sound is rewrapped by the aac_adtstoasc filter and given fresh times, and any other sound is
 * encoded to AAC by G711AacEncoder. The reader's packets carry times in ms, with stream 0 for
 * pictures. Run prepares the first piece (seek, read ahead to a key picture) before opening the
 * muxer, then copies each piece in turn and finishes the encoder and the muxer. m_nOriginMs,
 * m_nLastPictureMs and m_bKeySeen join the pieces into one timeline that starts at 0.
 */
#include "engine/convert/conversion_pass.h"

#include <algorithm>
#include <filesystem>

#include "engine/recorded_clock_source.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavutil/mathematics.h>
}

using namespace av_handles;

namespace {

// Progress is told in steps of this share of the file.
constexpr double kProgressStep = 0.01;
// How far (ms) the recorder's stamps of AAC frames may stray before a gap is taken as a dropout.
constexpr int kAacDropoutToleranceMs = 200;

// Gives null when the filter is missing or will not start; SetUpSound then reports that the sound
// cannot be set up.
BsfPtr OpenAdtsFilter() {
    const AVBitStreamFilter* filter = av_bsf_get_by_name("aac_adtstoasc");
    AVBSFContext* raw = nullptr;
    if (!filter || av_bsf_alloc(filter, &raw) < 0) return nullptr;
    BsfPtr bsf(raw);
    bsf->par_in->codec_type = AVMEDIA_TYPE_AUDIO;
    bsf->par_in->codec_id = AV_CODEC_ID_AAC;
    return av_bsf_init(bsf.get()) < 0 ? nullptr : std::move(bsf);
}

}  // namespace

ConversionPass::ConversionPass(const RecordStreams& streams, const std::atomic<bool>* cancel,
                               const CRecordConverter::ProgressFn& progress)
    : m_streams(streams),
      m_cancel(cancel),
      m_progress(progress),
      m_aacTimeline(int64_t(streams.sampleRate) * kAacDropoutToleranceMs / 1000) {}

ConvertStatus ConversionPass::Run(const std::string& recording, const std::string& mp4Path,
                                  const std::optional<ConvertStretch>& stretch, std::string* detail) {
    // A single recording is a one-piece list with no shift.
    return Run(std::vector<RecordingPiece>{{recording, stretch, 0}}, mp4Path, detail);
}

ConvertStatus ConversionPass::Run(const std::vector<RecordingPiece>& pieces, const std::string& mp4Path,
                                  std::string* detail) {
    if (pieces.empty()) return ConvertStatus::kNoPictures;
    const ConvertStatus started = StartFirstPiece(pieces.front());
    if (started != ConvertStatus::kOk) return started;
    // The end on the joined timeline, used only by Fraction: the last piece's stretch end moved by
    // its shift.
    if (pieces.back().stretch) m_nEndMs = pieces.back().stretch->toMs + pieces.back().shiftMs;
    // The muxer is opened and given metadata and streams before Start writes the header.
    if (!m_muxer.Open(mp4Path, detail)) return ConvertStatus::kCannotWrite;
    SetUpMetadata(pieces);
    // With the picture stream set up, what failed was the sound.
    if (!SetUpStreams(detail)) return m_nVideoStream >= 0 ? ConvertStatus::kBadSound : ConvertStatus::kFailed;
    if (!m_muxer.Start(detail)) return ConvertStatus::kFailed;
    Report(0.0);
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            // A later recording that no longer opens ends the MP4 where the last one ended.
            if (m_source.Open(pieces[i].path) != ConvertStatus::kOk) break;
            // Later pieces are not sought: they are read from their start, and WithinStretch drops
            // what lies before the origin or was already written.
            m_stretch = pieces[i].stretch;
            m_nShiftMs = pieces[i].shiftMs;
            // Reset so that the new piece's pictures wait for its own first key picture.
            m_bKeySeen = false;
        }
        const ConvertStatus copied = CopyPiece(detail);
        if (copied != ConvertStatus::kOk) return copied;
    }
    if (!Finish(detail)) return ConvertStatus::kCannotWrite;
    Report(1.0);
    return ConvertStatus::kOk;
}

ConvertStatus ConversionPass::StartFirstPiece(const RecordingPiece& piece) {
    ConvertStatus opened = m_source.Open(piece.path);
    if (opened != ConvertStatus::kOk) return opened;
    m_stretch = piece.stretch;
    m_nShiftMs = piece.shiftMs;
    // No key picture at or before the start: the stretch starts at the recording's first one.
    if (m_stretch && !m_source.SeekToKeyFrameAtOrBefore(m_stretch->fromMs) && m_source.Open(piece.path) != ConvertStatus::kOk)
        return ConvertStatus::kCannotRead;
    if (!ReadAheadToFirstPicture()) return Cancelled() ? ConvertStatus::kCancelled : ConvertStatus::kNoPictures;
    // The first key picture lies after the stretch's end, so the stretch holds nothing decodable.
    if (m_stretch && m_nFirstPictureMs > m_stretch->toMs) return ConvertStatus::kNoPictures;
    // Without a stretch the origin is not used: WithinStretch returns early and Fraction asks the
    // reader.
    if (m_stretch) m_nOriginMs = m_nFirstPictureMs + m_nShiftMs;
    return ConvertStatus::kOk;
}

ConvertStatus ConversionPass::CopyPiece(std::string* detail) {
    for (;;) {
        if (Cancelled()) return ConvertStatus::kCancelled;
        PacketPtr packet = NextPacket();
        if (!packet) break;  // the end, or the start of a damaged tail
        bool keep = true;
        // A false answer ends only this piece, and the next piece is then opened.
        if (!WithinStretch(packet.get(), &keep)) break;
        if (!keep) continue;
        if (!Take(packet.get(), detail)) return ConvertStatus::kFailed;
        Report(Fraction(packet.get()));
    }
    return Cancelled() ? ConvertStatus::kCancelled : ConvertStatus::kOk;
}

bool ConversionPass::ReadAheadToFirstPicture() {
    while (!Cancelled()) {
        PacketPtr packet = m_source.Next();
        if (!packet) return false;
        // Every packet read on the way is buffered, including non-key pictures and sound.
        // TakePicture and WithinStretch sort them out when they are replayed.
        const bool keyPicture = packet->stream_index == 0 && (packet->flags & AV_PKT_FLAG_KEY);
        if (keyPicture) m_nFirstPictureMs = packet->pts;
        m_ahead.push_back(std::move(packet));
        if (keyPicture) return true;
    }
    return false;
}

PacketPtr ConversionPass::NextPacket() {
    if (m_ahead.empty()) return m_source.Next();
    PacketPtr packet = std::move(m_ahead.front());
    m_ahead.pop_front();
    return packet;
}

// The recording's positions count from its first frame, which the clock's start stands for.
void ConversionPass::SetUpMetadata(const std::vector<RecordingPiece>& pieces) {
    // Example title: "a.rec + b.rec".
    const auto nameOf = [](const RecordingPiece& piece) { return std::filesystem::path(piece.path).filename().string(); };
    std::string title = nameOf(pieces.front());
    for (size_t i = 1; i < pieces.size(); ++i) title += " + " + nameOf(pieces[i]);
    m_muxer.SetMetadata("title", title);
    if (m_stretch) {
        const RecordingPiece& last = pieces.back();
        // With more than one piece, the end names the last file, as in "a.rec from 1200 ms to
        // b.rec 30000 ms".
        const std::string end = pieces.size() > 1 ? nameOf(last) + " " : std::string();
        m_muxer.SetMetadata("comment", nameOf(pieces.front()) + " from " + std::to_string(m_nFirstPictureMs) +
                                           " ms to " + end + std::to_string(last.stretch ? last.stretch->toMs : 0) +
                                           " ms");
    }
    // At this point the reader still holds the first piece, so the time comes from that piece's
    // clock at its first key picture.
    const std::string created = Mp4CreationTime(RecordingClock(m_source.File()), m_nFirstPictureMs);
    if (!created.empty()) m_muxer.SetMetadata("creation_time", created);
}

bool ConversionPass::WithinStretch(AVPacket* packet, bool* keep) const {
    if (!m_stretch) return true;
    // The end is tested on a picture's own time, before the shift.
    if (packet->stream_index == 0 && packet->pts > m_stretch->toMs) return false;
    // Example: a first piece with a first picture at 58000 ms and no shift gives a move of -58000.
    // A second piece shifted by 300000 then moves by 242000, so its time 0 lands at 242000.
    const int64_t move = m_nShiftMs - m_nOriginMs;
    packet->pts += move;
    if (packet->dts != AV_NOPTS_VALUE) packet->dts += move;
    // Until a later piece's first key picture, what it holds from before the last picture written
    // was written from the piece before.
    const bool alreadyWritten = !m_bKeySeen && packet->pts <= m_nLastPictureMs;
    *keep = packet->pts >= 0 && !alreadyWritten;
    return true;
}

double ConversionPass::Fraction(const AVPacket* packet) const {
    if (!m_stretch) return m_source.Fraction();
    // Example: an origin of 58000 and an end of 120000 give 62000, so a shifted time of 31000
    // gives 0.5.
    const int64_t length = m_nEndMs - m_nOriginMs;
    return length > 0 ? std::clamp(double(packet->pts) / double(length), 0.0, 1.0) : 0.0;
}

bool ConversionPass::SetUpStreams(std::string* detail) {
    m_nVideoStream = m_muxer.AddVideo(m_streams.videoCodec, m_streams.width, m_streams.height, m_streams.videoExtradata);
    if (m_nVideoStream < 0) {
        *detail = "the picture stream cannot be set up";
        return false;
    }
    return SetUpSound(detail);
}

bool ConversionPass::SetUpSound(std::string* detail) {
    switch (m_streams.audioCodec) {
        // No sound: the MP4 gets the picture stream alone.
        case 0: return true;
        case AV_CODEC_ID_AAC:
            m_adtsFilter = OpenAdtsFilter();
            m_nAudioStream = m_muxer.AddAudioCopy(m_streams.sampleRate, m_streams.channels, m_streams.aacFrameSamples,
                                                  m_streams.aacExtradata);
            break;
        default:
            m_encoder = std::make_unique<G711AacEncoder>();
            if (!m_encoder->Open(m_streams.audioCodec, m_streams.sampleRate, detail)) return false;
            m_nAudioStream = m_muxer.AddEncoded(m_encoder->Encoder());
            break;
    }
    // An AAC stream without its filter fails too, because TakeAac could not rewrap its frames.
    if (m_nAudioStream < 0 || (m_streams.audioCodec == AV_CODEC_ID_AAC && !m_adtsFilter)) {
        *detail = "the sound stream cannot be set up";
        return false;
    }
    return true;
}

bool ConversionPass::Take(const AVPacket* packet, std::string* detail) {
    if (packet->stream_index == 0) return TakePicture(packet, detail);
    if (m_adtsFilter) return TakeAac(packet, detail);
    if (m_encoder) return TakeG711(packet, detail);
    // With no sound stream set up, sound packets are dropped without error.
    return true;
}

// Pictures before the first key picture cannot be decoded and are left out.
bool ConversionPass::TakePicture(const AVPacket* packet, std::string* detail) {
    if (!m_bKeySeen && !(packet->flags & AV_PKT_FLAG_KEY)) return true;
    m_bKeySeen = true;
    if (!m_muxer.Write(m_nVideoStream, packet, detail)) return false;
    // Kept on the joined timeline, for WithinStretch to skip a later piece's repeated packets.
    m_nLastPictureMs = packet->pts;
    ++m_nPictures;
    return true;
}

bool ConversionPass::TakeAac(const AVPacket* packet, std::string* detail) {
    PacketPtr in = NewPacket(), out = NewPacket();
    if (!in || !out || av_packet_ref(in.get(), packet) < 0) return false;
    // The recorder's ms stamp turned into samples: 2500 ms at 16000 Hz gives 40000.
    const int64_t clockSamples = av_rescale(packet->pts, m_streams.sampleRate, 1000);
    // A packet the filter refuses is dropped without failing the conversion.
    if (av_bsf_send_packet(m_adtsFilter.get(), in.get()) < 0) return true;
    // A frame whose ADTS header is damaged comes out as an error and is left out.
    while (av_bsf_receive_packet(m_adtsFilter.get(), out.get()) >= 0) {
        // Times come from m_aacTimeline, fed the recorder's stamp and the frame length, not from
        // the filter's output.
        out->pts = out->dts = m_aacTimeline.Place(clockSamples, m_streams.aacFrameSamples);
        out->duration = m_streams.aacFrameSamples;
        av_packet_free_side_data(out.get());  // the configuration is in the stream already
        bool written = m_muxer.Write(m_nAudioStream, out.get(), detail);
        // Unreferenced so that out can receive the filter's next frame.
        av_packet_unref(out.get());
        if (!written) return false;
    }
    return true;
}

bool ConversionPass::TakeG711(const AVPacket* packet, std::string* detail) {
    // The encoder may hand the muxer zero or more AAC packets; generic text is set only when the
    // muxer left detail empty.
    bool written = m_encoder->Push(packet, [&](AVPacket* aac) { return m_muxer.Write(m_nAudioStream, aac, detail); });
    if (!written && detail->empty()) *detail = "the sound cannot be encoded";
    return written;
}

bool ConversionPass::Finish(std::string* detail) {
    // The encoder's buffered remainder is written before the muxer closes the file.
    if (m_encoder && !m_encoder->Finish([&](AVPacket* aac) { return m_muxer.Write(m_nAudioStream, aac, detail); })) {
        if (detail->empty()) *detail = "the sound cannot be encoded";
        return false;
    }
    return m_muxer.Finish(detail);
}

void ConversionPass::Report(double fraction) {
    // 1.0 is always told; smaller fractions are told only after growing by kProgressStep.
    if (!m_progress || (fraction < 1.0 && fraction - m_reported < kProgressStep)) return;
    m_reported = fraction;
    m_progress(fraction);
}
