/*
 * Copies a container file's main picture stream, and the sound that goes with it, packet by packet
 * into a new MP4 or into a file of the input's own kind, without re-encoding. Open must run first:
 * it reads the input, picks the output format and the streams, and notes the file's start time and
 * length. Run then seeks to the stretch, reads ahead to the first key picture, and only then opens
 * the output and writes its header. After that it loops NextPacket, Place, Report and Write.
 * Packets read ahead wait in m_ahead and are written before any packet read later.
 */
#include "engine/convert/container_pass.h"

#include <algorithm>
#include <filesystem>
#include <limits>

#include "engine/recorded_clock_source.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

using namespace av_handles;

namespace {

// Time base for turning milliseconds into a stream's own ticks and back.
constexpr AVRational kMilliseconds{1, 1000};
// Progress is told only after the copied share has grown by at least this much since the last
// report.
constexpr double kCopyProgressStep = 0.01;

// A null format holds nothing, so Open answers kNoPictures when no writer could be guessed.
bool Holds(const AVOutputFormat* format, AVCodecID codec) {
    return format && avformat_query_codec(format, codec, FF_COMPLIANCE_NORMAL) == 1;
}

// The writer of the input's own kind: by the file's extension, else by the reader's first name
// ("matroska" of "matroska,webm").
const AVOutputFormat* SameKindAs(const AVFormatContext* input, const std::string& path) {
    if (const AVOutputFormat* byName = av_guess_format(nullptr, path.c_str(), nullptr)) return byName;
    // When the reader's name has no comma, find gives npos and substr keeps the whole name.
    const std::string names = input->iformat->name;
    return av_guess_format(names.substr(0, names.find(',')).c_str(), nullptr, nullptr);
}

}  // namespace

ContainerPass::ContainerPass(const std::atomic<bool>* cancel, const CRecordConverter::ProgressFn& progress,
                             Output output)
    : m_cancel(cancel), m_progress(progress), m_output(output) {}

// The contexts are released here, so the early returns in Open and Run leave their cleanup to the
// destructor.
ContainerPass::~ContainerPass() {
    FreeOutput(m_pOutput);
    FreeInput(m_pInput);
}

ConvertStatus ContainerPass::Open(const std::string& path, std::string* detail) {
    m_strPath = path;
    int error = avformat_open_input(&m_pInput, path.c_str(), nullptr, nullptr);
    if (error < 0) {
        *detail = ErrorText(error);
        // A file the libraries cannot open at all is reported as not a recording; one that opens
        // but whose streams cannot be read is kCannotRead.
        return ConvertStatus::kNotRecording;
    }
    error = avformat_find_stream_info(m_pInput, nullptr);
    if (error < 0) {
        *detail = ErrorText(error);
        return ConvertStatus::kCannotRead;
    }
    // The output format is chosen before the streams, since Holds tests each stream's codec
    // against it.
    m_pOutputFormat = m_output == Output::kMp4 ? av_guess_format("mp4", nullptr, nullptr) : SameKindAs(m_pInput, path);
    m_nVideo = av_find_best_stream(m_pInput, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (m_nVideo < 0 || !Holds(m_pOutputFormat, m_pInput->streams[m_nVideo]->codecpar->codec_id)) {
        return ConvertStatus::kNoPictures;
    }
    // The sound is looked up as the stream related to the chosen picture stream.
    m_nAudio = av_find_best_stream(m_pInput, AVMEDIA_TYPE_AUDIO, -1, m_nVideo, nullptr, 0);
    // Sound the output cannot hold is left out rather than encoded: the clip is about its pictures.
    if (m_nAudio >= 0 && !Holds(m_pOutputFormat, m_pInput->streams[m_nAudio]->codecpar->codec_id)) m_nAudio = -1;
    // start_time and duration are in AV_TIME_BASE (microseconds): a start of 1,500,000 gives 1500
    // ms, and a missing start or length counts as 0.
    const int64_t startUs = m_pInput->start_time;
    m_nStartMs = startUs != AV_NOPTS_VALUE ? av_rescale(startUs, 1000, AV_TIME_BASE) : 0;
    m_nDurationMs = m_pInput->duration > 0 ? av_rescale(m_pInput->duration, 1000, AV_TIME_BASE) : 0;
    return ConvertStatus::kOk;
}

ConvertStatus ContainerPass::Run(const std::string& mp4Path, const std::optional<ConvertStretch>& stretch,
                                 std::string* detail) {
    m_stretch = stretch;
    // The seek comes before the read-ahead, so the first key picture found is the one at or before
    // the stretch's start.
    if (m_stretch && !SeekToStretch()) return ConvertStatus::kCannotRead;
    if (!ReadAheadToFirstPicture()) return Cancelled() ? ConvertStatus::kCancelled : ConvertStatus::kNoPictures;
    // The output is opened only after the first picture is known, because SetUpMetadata and Place
    // use its position.
    if (!OpenOutput(mp4Path, detail)) return ConvertStatus::kCannotWrite;
    SetUpMetadata();
    const int error = avformat_write_header(m_pOutput, nullptr);
    if (error < 0) {
        *detail = ErrorText(error);
        return ConvertStatus::kFailed;
    }
    for (;;) {
        if (Cancelled()) return ConvertStatus::kCancelled;
        PacketPtr packet = NextPacket();
        if (!packet) break;
        bool keep = true;
        // Place answering false is the stretch's normal end, not an error, so the trailer is still
        // written.
        if (!Place(packet.get(), &keep)) break;
        if (!keep) continue;
        Report(packet.get());
        if (!Write(packet.get(), detail)) return ConvertStatus::kFailed;
    }
    if (Cancelled()) return ConvertStatus::kCancelled;
    // A null packet flushes the interleaving queue before the trailer; a failure in any of the
    // three closing steps is a write failure.
    int finished = av_interleaved_write_frame(m_pOutput, nullptr);
    if (finished >= 0) finished = av_write_trailer(m_pOutput);
    if (finished >= 0) finished = avio_closep(&m_pOutput->pb);
    if (finished < 0) {
        *detail = ErrorText(finished);
        return ConvertStatus::kCannotWrite;
    }
    // 1.0 is told at the end even when the last step was smaller than kCopyProgressStep.
    if (m_progress) m_progress(1.0);
    return ConvertStatus::kOk;
}

// Backward: the key picture at or before the start, so the first picture decodes.
bool ContainerPass::SeekToStretch() {
    const AVStream* video = m_pInput->streams[m_nVideo];
    // Example: a file start of 1500 ms, a stretch from 60000 ms, and a 1/90000 time base give
    // 61500 ms, which is 5,535,000 ticks.
    const int64_t target = av_rescale_q(m_nStartMs + m_stretch->fromMs, kMilliseconds, video->time_base);
    // When the picture stream will not seek, the fallback seeks on the default stream, whose times
    // are in microseconds, hence the * 1000.
    return av_seek_frame(m_pInput, m_nVideo, target, AVSEEK_FLAG_BACKWARD) >= 0 ||
           av_seek_frame(m_pInput, -1, (m_nStartMs + m_stretch->fromMs) * 1000, AVSEEK_FLAG_BACKWARD) >= 0;
}

// Pictures before the first key picture cannot be decoded; the sound read on the way is kept and
// sorted out by Place.
bool ContainerPass::ReadAheadToFirstPicture() {
    while (!Cancelled()) {
        PacketPtr packet = NewPacket();
        if (!packet || av_read_frame(m_pInput, packet.get()) < 0) return false;
        // Sound read before the first key picture is kept, and Place later drops what falls before
        // the origin.
        if (packet->stream_index == m_nAudio) {
            m_ahead.push_back(std::move(packet));
            continue;
        }
        const bool keyPicture = packet->stream_index == m_nVideo && (packet->flags & AV_PKT_FLAG_KEY);
        // Pictures that are not key, key pictures without a time, and packets of other streams are
        // dropped here for good.
        if (!keyPicture || packet->pts == AV_NOPTS_VALUE) continue;
        m_nFirstPictureMs = PositionMs(packet.get());
        m_ahead.push_back(std::move(packet));
        return true;
    }
    return false;
}

PacketPtr ContainerPass::NextPacket() {
    if (!m_ahead.empty()) {
        PacketPtr packet = std::move(m_ahead.front());
        m_ahead.pop_front();
        return packet;
    }
    PacketPtr packet = NewPacket();
    if (!packet || av_read_frame(m_pInput, packet.get()) < 0) return nullptr;
    return packet;
}

bool ContainerPass::OpenOutput(const std::string& mp4Path, std::string* detail) {
    int error = avformat_alloc_output_context2(&m_pOutput, m_pOutputFormat, nullptr, mp4Path.c_str());
    // The picture stream's output index goes to slot 0 and the sound's to slot 1, which is how
    // Write maps them; a stream that cannot be added counts as out of memory.
    if (error >= 0 && (m_outputOf[0] = AddOutputStream(m_nVideo)) < 0) error = AVERROR(ENOMEM);
    if (error >= 0 && m_nAudio >= 0 && (m_outputOf[1] = AddOutputStream(m_nAudio)) < 0) error = AVERROR(ENOMEM);
    if (error >= 0) error = avio_open(&m_pOutput->pb, mp4Path.c_str(), AVIO_FLAG_WRITE);
    if (error < 0) *detail = ErrorText(error);
    return error >= 0;
}

int ContainerPass::AddOutputStream(int inputIndex) {
    const AVStream* input = m_pInput->streams[inputIndex];
    AVStream* output = avformat_new_stream(m_pOutput, nullptr);
    if (!output || avcodec_parameters_copy(output->codecpar, input->codecpar) < 0) return -1;
    // The container's own tag may mean nothing in an MP4: the muxer picks one for the codec.
    output->codecpar->codec_tag = 0;
    // The input's time base is only a request, since the muxer may change it at the header; Write
    // therefore rescales to whatever the output stream ends up with.
    output->time_base = input->time_base;
    return output->index;
}

void ContainerPass::SetUpMetadata() {
    const std::string name = std::filesystem::path(m_strPath).filename().string();
    av_dict_set(&m_pOutput->metadata, "title", name.c_str(), 0);
    if (m_stretch) {
        // Example comment: "cam.mkv from 58000 ms to 120000 ms".
        const std::string comment = name + " from " + std::to_string(m_nFirstPictureMs) + " ms to " +
                                    std::to_string(m_stretch->toMs) + " ms";
        av_dict_set(&m_pOutput->metadata, "comment", comment.c_str(), 0);
    }
    // creation_time is the container's clock advanced to the first copied picture, and it is left
    // out when no time can be formed.
    const std::string created = Mp4CreationTime(ContainerClock(m_pInput, m_nVideo), m_nFirstPictureMs);
    if (!created.empty()) av_dict_set(&m_pOutput->metadata, "creation_time", created.c_str(), 0);
}

// The first picture copied becomes the MP4's time 0 when a stretch is cut, position 0 otherwise.
bool ContainerPass::Place(AVPacket* packet, bool* keep) const {
    const bool video = packet->stream_index == m_nVideo;
    // Packets of streams that are not copied are skipped without ending the copy.
    if (!video && packet->stream_index != m_nAudio) {
        *keep = false;
        return true;
    }
    // Only a picture's time ends the stretch, so sound read after the last picture goes on being
    // copied until the next picture past the end.
    if (video && m_stretch && packet->pts != AV_NOPTS_VALUE && PositionMs(packet) > m_stretch->toMs) return false;
    const AVRational base = m_pInput->streams[packet->stream_index]->time_base;
    // Example: a start of 1500 ms and a first picture at 58000 ms give an origin of 59500 ms,
    // which is 5,355,000 ticks at 1/90000, taken off both pts and dts.
    const int64_t originMs = m_nStartMs + (m_stretch ? m_nFirstPictureMs : 0);
    const int64_t origin = av_rescale_q(originMs, kMilliseconds, base);
    *keep = video || (packet->pts != AV_NOPTS_VALUE && packet->pts >= origin);
    if (packet->pts != AV_NOPTS_VALUE) packet->pts -= origin;
    if (packet->dts != AV_NOPTS_VALUE) packet->dts -= origin;
    return true;
}

bool ContainerPass::Write(AVPacket* packet, std::string* detail) {
    const bool video = packet->stream_index == m_nVideo;
    const int output = m_outputOf[video ? 0 : 1];
    av_packet_rescale_ts(packet, m_pInput->streams[packet->stream_index]->time_base,
                         m_pOutput->streams[output]->time_base);
    packet->stream_index = output;
    // The input's byte position means nothing in the output file.
    packet->pos = -1;
    const int error = av_interleaved_write_frame(m_pOutput, packet);
    if (error < 0) {
        *detail = ErrorText(error);
        return false;
    }
    // Only pictures are counted; Pictures() answers this count.
    if (video) ++m_nPictures;
    return true;
}

// After Place, times count from the MP4's 0.
void ContainerPass::Report(const AVPacket* packet) {
    if (!m_progress || packet->stream_index != m_nVideo || packet->pts == AV_NOPTS_VALUE) return;
    const int64_t atMs = av_rescale_q(packet->pts, m_pInput->streams[m_nVideo]->time_base, kMilliseconds);
    // Example: a first picture at 58000 ms and a stretch to 120000 ms give a length of 62000 ms,
    // so a picture at 31000 ms reports 0.5. Without a stretch, an unknown length of 0 keeps
    // progress silent.
    const int64_t lengthMs = m_stretch ? m_stretch->toMs - m_nFirstPictureMs : m_nDurationMs;
    if (lengthMs <= 0) return;
    const double fraction = std::clamp(double(atMs) / double(lengthMs), 0.0, 1.0);
    // m_reported starts at -1, so the first picture's report always goes through.
    if (fraction - m_reported < kCopyProgressStep) return;
    m_reported = fraction;
    m_progress(fraction);
}

int64_t ContainerPass::PositionMs(const AVPacket* packet) const {
    const AVStream* stream = m_pInput->streams[packet->stream_index];
    // Positions count from the file's own start time, not from the container's zero.
    return av_rescale_q(packet->pts, stream->time_base, kMilliseconds) - m_nStartMs;
}
