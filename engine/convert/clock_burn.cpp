/*
 * Re-encodes an MP4 into a copy whose pictures carry their recorded time, copying the sound as it
 * is. BurnClockInto writes a ClockBurn pass into a pending temporary file, then frees the plain
 * MP4's name and commits the copy under it. The pass reads packets in file order. Each picture is
 * decoded, given its text from BurnedClockText at its MP4 time, drawn on by CClockOverlay and
 * encoded. Sound is queued until the first drawn picture opens the encoder and the muxer. After
 * the last packet the decoder is drained, then the encoder, then the muxer is finished.
 */
#include "engine/convert/clock_burn.h"

#include <algorithm>
#include <deque>
#include <unistd.h>

#include "engine/av_handles.h"
#include "engine/clock_overlay.h"
#include "engine/convert/mp4_muxer.h"
#include "engine/convert/pending_output.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

using namespace av_handles;

namespace {

// Milliseconds serve both as the encoder's time base and as each drawn picture's pts, so a
// picture's atMs goes to the encoder unchanged.
constexpr AVRational kBurnTimeBase{1, 1000};
// Progress is passed on only once it has grown by at least a hundredth since the last report.
constexpr double kBurnProgressStep = 0.01;
// With kGuessedPicturesPerSecond, used when the stream gives no average rate, this sets the
// distance between key pictures: 2 seconds at 25/1 is 50 pictures.
constexpr int kKeyPictureSeconds = 2;
constexpr int kGuessedPicturesPerSecond = 25;
// The copy is for viewing: near the source's look at a modest size, quickly made.
constexpr char kEncoderPreset[] = "veryfast";
constexpr char kEncoderQuality[] = "20";
constexpr char kViewingCopyNote[] = "re-encoded viewing copy with the recorded time in the picture";

// Tried in this order: libx264 by name, then any H.264 encoder, then MPEG-4. A null result makes
// Start fail with "no picture encoder".
const AVCodec* PictureEncoder() {
    if (const AVCodec* x264 = avcodec_find_encoder_by_name("libx264")) return x264;
    if (const AVCodec* h264 = avcodec_find_encoder(AV_CODEC_ID_H264)) return h264;
    return avcodec_find_encoder(AV_CODEC_ID_MPEG4);
}

// One pass over the plain MP4: its pictures decoded, drawn on and encoded again, its sound copied.
class ClockBurn {
public:
    // Only references to clock and progress are kept, so both must outlive the pass; BurnClockInto
    // keeps them alive for the whole run.
    ClockBurn(const BurnedClock& clock, const std::atomic<bool>* cancel, const CRecordConverter::ProgressFn& progress)
        : m_clock(clock), m_cancel(cancel), m_progress(progress) {}

    // Cancellation is checked before each read and returns at once. A failed read or packet
    // allocation ends the loop as the end of input. A file whose pictures never decoded gives
    // kNoPictures rather than an empty copy.
    ConvertStatus Run(const std::string& input, const std::string& output, std::string* detail) {
        m_strOutput = output;
        ConvertStatus status = Open(input, detail);
        for (PacketPtr packet = NewPacket(); status == ConvertStatus::kOk;) {
            if (Cancelled()) return ConvertStatus::kCancelled;
            if (!packet || av_read_frame(m_input.get(), packet.get()) < 0) break;
            status = Take(packet.get(), detail);
            av_packet_unref(packet.get());
        }
        if (status == ConvertStatus::kOk) status = Decode(nullptr, detail);
        if (status != ConvertStatus::kOk) return status;
        if (!m_bStarted) return ConvertStatus::kNoPictures;
        if (!Encode(nullptr, detail) || !m_muxer.Finish(detail)) return ConvertStatus::kCannotWrite;
        if (m_progress) m_progress(1.0);
        return ConvertStatus::kOk;
    }

private:
    bool Cancelled() const { return m_cancel && m_cancel->load(); }

    ConvertStatus Open(const std::string& path, std::string* detail) {
        AVFormatContext* input = nullptr;
        int error = avformat_open_input(&input, path.c_str(), nullptr, nullptr);
        m_input.reset(input);
        if (error >= 0) error = avformat_find_stream_info(input, nullptr);
        // The stream index doubles as the error code, so a file without video, where the index is
        // negative, ends here as kCannotRead.
        if (error >= 0) error = m_nVideo = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (error < 0) {
            *detail = ErrorText(error);
            return ConvertStatus::kCannotRead;
        }
        // The sound related to the chosen video. It is negative when there is none, and then Take
        // drops every non-video packet.
        m_nAudio = av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, m_nVideo, nullptr, 0);
        m_nDurationMs = input->duration > 0 ? av_rescale(input->duration, 1000, AV_TIME_BASE) : 0;
        const AVStream* video = input->streams[m_nVideo];
        const AVCodec* decoder = avcodec_find_decoder(video->codecpar->codec_id);
        m_decoder.reset(decoder ? avcodec_alloc_context3(decoder) : nullptr);
        error = m_decoder ? avcodec_parameters_to_context(m_decoder.get(), video->codecpar) : AVERROR_DECODER_NOT_FOUND;
        if (error >= 0) {
            // Gives the decoder the stream's time base, in which best_effort_timestamp is then
            // reported, as DrawAndEncode expects.
            m_decoder->pkt_timebase = video->time_base;
            error = avcodec_open2(m_decoder.get(), decoder, nullptr);
        }
        if (error < 0) *detail = ErrorText(error);
        return error < 0 ? ConvertStatus::kFailed : ConvertStatus::kOk;
    }

    // Sound read before the first picture is drawn waits for the output to start.
    ConvertStatus Take(AVPacket* packet, std::string* detail) {
        if (packet->stream_index == m_nVideo) return Decode(packet, detail);
        if (packet->stream_index != m_nAudio) return ConvertStatus::kOk;
        if (m_bStarted) return m_muxer.Write(m_nOutAudio, packet, detail) ? ConvertStatus::kOk : ConvertStatus::kCannotWrite;
        // A new reference is taken because Run unreferences the packet as soon as Take returns.
        PacketPtr waiting = NewPacket();
        if (!waiting || av_packet_ref(waiting.get(), packet) < 0) return ConvertStatus::kFailed;
        m_waitingSound.push_back(std::move(waiting));
        return ConvertStatus::kOk;
    }

    // packet null: the decoder is drained.
    ConvertStatus Decode(const AVPacket* packet, std::string* detail) {
        // A null packet starts draining. A send error other than AVERROR_EOF drops that packet but
        // keeps the pass going.
        int error = avcodec_send_packet(m_decoder.get(), packet);
        // A damaged picture is left out, as a player would.
        if (error < 0 && error != AVERROR_EOF) return ConvertStatus::kOk;
        // Every picture the decoder holds is taken. EAGAIN means it needs more input and
        // AVERROR_EOF that it is drained. Other receive errors also end the call with kOk.
        for (FramePtr frame = NewFrame(); frame;) {
            error = avcodec_receive_frame(m_decoder.get(), frame.get());
            if (error == AVERROR(EAGAIN) || error == AVERROR_EOF) return ConvertStatus::kOk;
            if (error < 0) return ConvertStatus::kOk;
            const ConvertStatus drawn = DrawAndEncode(frame.get(), detail);
            av_frame_unref(frame.get());
            if (drawn != ConvertStatus::kOk) return drawn;
        }
        // Reached only when the frame cannot be allocated.
        return ConvertStatus::kFailed;
    }

    ConvertStatus DrawAndEncode(AVFrame* decoded, std::string* detail) {
        const AVRational timeBase = m_input->streams[m_nVideo]->time_base;
        const int64_t stamp = decoded->best_effort_timestamp != AV_NOPTS_VALUE ? decoded->best_effort_timestamp : decoded->pts;
        // The encoder takes rising times only.
        const int64_t atMs = std::max(stamp != AV_NOPTS_VALUE ? av_rescale_q(stamp, timeBase, kBurnTimeBase) : 0, m_nLastMs + 1);
        m_nLastMs = atMs;
        FramePtr drawn = NewFrame();
        if (!drawn || !m_overlay.Draw(decoded, BurnedClockText(m_clock, atMs), drawn.get(), detail)) return ConvertStatus::kFailed;
        drawn->pts = atMs;
        // Cleared so that the encoder chooses each picture's type itself rather than the type
        // carried over from decoding.
        drawn->pict_type = AV_PICTURE_TYPE_NONE;
        // The first drawn picture, and only it, fixes the copy's size and pixel format.
        if (!m_bStarted && !Start(drawn.get(), detail)) return ConvertStatus::kFailed;
        if (!Encode(drawn.get(), detail)) return ConvertStatus::kCannotWrite;
        Report(atMs);
        return ConvertStatus::kOk;
    }

    // The encoder and the output, from the first picture drawn: its size and format are the copy's.
    bool Start(const AVFrame* drawn, std::string* detail) {
        const AVCodec* codec = PictureEncoder();
        m_encoder.reset(codec ? avcodec_alloc_context3(codec) : nullptr);
        if (!m_encoder) {
            *detail = "no picture encoder";
            return false;
        }
        const AVStream* video = m_input->streams[m_nVideo];
        // The average rate when the stream knows it; otherwise 25 pictures a second.
        const AVRational rate = video->avg_frame_rate.num > 0 ? video->avg_frame_rate : AVRational{kGuessedPicturesPerSecond, 1};
        AVCodecContext* encoder = m_encoder.get();
        encoder->width = drawn->width;
        encoder->height = drawn->height;
        encoder->pix_fmt = AVPixelFormat(drawn->format);
        encoder->sample_aspect_ratio = drawn->sample_aspect_ratio;
        encoder->color_range = drawn->color_range;
        encoder->time_base = kBurnTimeBase;
        encoder->framerate = rate;
        // Two seconds of pictures, at least 1. For 30000/1001, 2*30000/1001 gives 59 in integer
        // division.
        encoder->gop_size = std::max(1, kKeyPictureSeconds * rate.num / std::max(1, rate.den));
        // Pictures in the order shown keep each packet's time its own picture's.
        encoder->max_b_frames = 0;
        // MP4 keeps the codec's setup in the stream header rather than in the packets, so the
        // encoder must put it there.
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        av_opt_set(encoder->priv_data, "preset", kEncoderPreset, 0);
        av_opt_set(encoder->priv_data, "crf", kEncoderQuality, 0);
        int error = avcodec_open2(encoder, codec, nullptr);
        if (error < 0) {
            *detail = ErrorText(error);
            return false;
        }
        // The encoder is open before the output because the output's video stream is added from
        // it.
        return StartOutput(detail);
    }

    bool StartOutput(std::string* detail) {
        if (!m_muxer.Open(m_strOutput, detail)) return false;
        m_nOutVideo = m_muxer.AddEncoded(m_encoder.get());
        if (m_nAudio >= 0) m_nOutAudio = m_muxer.AddCopy(m_input->streams[m_nAudio]);
        if (m_nOutVideo < 0 || (m_nAudio >= 0 && m_nOutAudio < 0)) {
            *detail = "the streams cannot be set up";
            return false;
        }
        // Only these three entries of the input's metadata are carried over, and only those
        // present.
        for (const char* key : {"title", "comment", "creation_time"}) {
            if (const AVDictionaryEntry* entry = av_dict_get(m_input->metadata, key, nullptr, 0)) m_muxer.SetMetadata(key, entry->value);
        }
        m_muxer.SetMetadata("description", kViewingCopyNote);
        if (!m_muxer.Start(detail)) return false;
        // Set before the queue is flushed, so from here on Take writes sound straight to the
        // muxer.
        m_bStarted = true;
        // Queued sound is written in the order it was read. An entry is popped only after it was
        // written.
        for (; !m_waitingSound.empty(); m_waitingSound.pop_front()) {
            if (!m_muxer.Write(m_nOutAudio, m_waitingSound.front().get(), detail)) return false;
        }
        return true;
    }

    // frame null: the encoder is drained.
    bool Encode(const AVFrame* frame, std::string* detail) {
        // A null frame starts draining. Every packet ready is written; EAGAIN or AVERROR_EOF means
        // nothing more for now. A send or receive error leaves its text in detail, while a muxer
        // failure leaves the muxer's.
        int error = avcodec_send_frame(m_encoder.get(), frame);
        for (PacketPtr packet = NewPacket(); error >= 0 && packet;) {
            error = avcodec_receive_packet(m_encoder.get(), packet.get());
            if (error == AVERROR(EAGAIN) || error == AVERROR_EOF) return true;
            if (error >= 0 && !m_muxer.Write(m_nOutVideo, packet.get(), detail)) return false;
            av_packet_unref(packet.get());
        }
        if (error < 0) *detail = ErrorText(error);
        return false;
    }

    // Nothing is reported without a callback or a known duration. m_reported starts at -1, so the
    // first picture always reports. With 60000 ms, a report at 300 ms (0.005) is followed by the
    // next only from 900 ms (0.015) on.
    void Report(int64_t atMs) {
        if (!m_progress || m_nDurationMs <= 0) return;
        const double fraction = std::clamp(double(atMs) / double(m_nDurationMs), 0.0, 1.0);
        if (fraction - m_reported < kBurnProgressStep) return;
        m_reported = fraction;
        m_progress(fraction);
    }

    const BurnedClock& m_clock;
    const std::atomic<bool>* m_cancel;
    const CRecordConverter::ProgressFn& m_progress;
    std::string m_strOutput;
    InputFormatPtr m_input;
    CodecContextPtr m_decoder;
    CodecContextPtr m_encoder;
    CClockOverlay m_overlay;
    Mp4Muxer m_muxer;
    // Sound read before the output exists, kept by its own references until StartOutput writes it.
    std::deque<PacketPtr> m_waitingSound;
    int m_nVideo = -1;
    int m_nAudio = -1;
    int m_nOutVideo = -1;
    int m_nOutAudio = -1;
    int64_t m_nDurationMs = 0;
    int64_t m_nLastMs = -1;
    bool m_bStarted = false;
    double m_reported = -1.0;
};

}  // namespace

// The part used is the last one whose fromMs is at or before mp4Ms, and the first part when none
// is. With parts from 0 and 5000, 7000 ms takes the second part and is shown at 7000 plus its
// positionShiftMs. An empty clock gives empty text.
std::string BurnedClockText(const BurnedClock& clock, int64_t mp4Ms) {
    if (clock.empty()) return {};
    const BurnedClockPart* part = &clock.front();
    for (size_t i = 1; i < clock.size(); ++i) {
        if (clock[i].fromMs <= mp4Ms) part = &clock[i];
    }
    return FormatClockAt(part->clock, mp4Ms + part->positionShiftMs, ClockZone::Local);
}

ConvertStatus BurnClockInto(const std::string& mp4Path, const BurnedClock& clock, const std::atomic<bool>* cancel,
                            const CRecordConverter::ProgressFn& progress, std::string* detail) {
    PendingOutput pending;
    if (!pending.Create(mp4Path, detail)) return ConvertStatus::kCannotWrite;
    // The pass writes only to the temporary path. Any status but kOk returns here, before the
    // plain MP4 is touched.
    const ConvertStatus status = ClockBurn(clock, cancel, progress).Run(mp4Path, pending.TemporaryPath(), detail);
    if (status != ConvertStatus::kOk) return status;
    // The copy takes the plain MP4's name, which is made free for it.
    std::string finalPath;
    // The plain MP4 is removed first so that its name is free when the copy is committed. Commit
    // reports the name the copy actually got.
    if (::unlink(mp4Path.c_str()) != 0 || !pending.Commit(&finalPath, detail)) return ConvertStatus::kCannotWrite;
    if (finalPath == mp4Path) return ConvertStatus::kOk;
    // Another file took the name meanwhile: the copy is not left under a name nobody asked for.
    ::unlink(finalPath.c_str());
    *detail = mp4Path + " was taken while the copy was made";
    return ConvertStatus::kCannotWrite;
}
