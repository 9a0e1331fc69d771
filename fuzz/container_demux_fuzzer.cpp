// A container on arbitrary bytes, read from memory without a playback session and its threads:
// the input opens it as a session does (probing, choosing the picture stream and its sound), its
// clock is read, decoders are opened from what the probe found, packets are read and the first few
// pictures and sounds decoded, and a seek to a place the input picks is made and read on from.
// The session's own opening and stop stay with container_open_fuzzer, the slow deep target.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avio.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include "engine/av_handles.h"
#include "engine/container_input.h"
#include "fuzz/fuzz_input.h"

namespace {

constexpr int kMostPackets = 300;
constexpr int kPacketsAfterSeek = 50;
constexpr int kMostDecoded = 4;  // pictures or sound frames
constexpr int kIoBufferBytes = 4096;

struct MemoryStream {
    const uint8_t* data;
    int64_t size;
    int64_t at = 0;
};

int ReadMemory(void* opaque, uint8_t* buffer, int wanted) {
    auto* stream = static_cast<MemoryStream*>(opaque);
    const int64_t copied = std::min<int64_t>(wanted, stream->size - stream->at);
    if (copied <= 0) return AVERROR_EOF;
    std::memcpy(buffer, stream->data + stream->at, size_t(copied));
    stream->at += copied;
    return int(copied);
}

int64_t SeekMemory(void* opaque, int64_t offset, int whence) {
    auto* stream = static_cast<MemoryStream*>(opaque);
    switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE: return stream->size;
        case SEEK_SET: break;
        case SEEK_CUR: offset += stream->at; break;
        case SEEK_END: offset += stream->size; break;
        default: return AVERROR(EINVAL);
    }
    if (offset < 0 || offset > stream->size) return AVERROR(EINVAL);
    return stream->at = offset;
}

// Opened as the session opens its decoders, on this thread alone.
av_handles::CodecContextPtr OpenDecoder(const InputStream& stream) {
    if (stream.index < 0) return nullptr;
    const AVCodec* codec = avcodec_find_decoder(stream.parameters->codec_id);
    av_handles::CodecContextPtr context(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!context || avcodec_parameters_to_context(context.get(), stream.parameters) < 0) return nullptr;
    context->pkt_timebase = stream.packetTimeBase;
    context->thread_count = 1;
    if (avcodec_open2(context.get(), codec, nullptr) < 0) return nullptr;
    return context;
}

class Reader {
public:
    explicit Reader(CContainerInput& input)
        : m_input(input), m_video(OpenDecoder(input.Video())), m_audio(OpenDecoder(input.Audio())) {}

    void Read(int most) {
        AVPacket* raw = nullptr;
        for (int i = 0; i < most && m_input.Read(&raw) == ReadResult::kPacket; ++i) {
            const av_handles::PacketPtr packet(raw);
            if (packet->stream_index == m_input.Video().index) Decode(m_video.get(), packet.get(), &m_pictures);
            if (packet->stream_index == m_input.Audio().index) Decode(m_audio.get(), packet.get(), &m_sounds);
        }
    }

private:
    void Decode(AVCodecContext* decoder, const AVPacket* packet, int* decoded) {
        if (!decoder || *decoded >= kMostDecoded || avcodec_send_packet(decoder, packet) < 0) return;
        while (avcodec_receive_frame(decoder, m_frame.get()) >= 0) ++*decoded;
    }

    CContainerInput& m_input;
    av_handles::CodecContextPtr m_video, m_audio;
    av_handles::FramePtr m_frame = av_handles::NewFrame();
    int m_pictures = 0, m_sounds = 0;
};

void Play(CContainerInput& input, int64_t seekMs) {
    (void)input.Clock();
    Reader reader(input);
    reader.Read(kMostPackets);
    const int64_t durationMs = input.DurationMs();
    if (input.SeekToKeyFrameFor(durationMs > 0 ? seekMs % (durationMs + 1) : seekMs)) reader.Read(kPacketsAfterSeek);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    av_log_set_level(AV_LOG_QUIET);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryStream stream{data, int64_t(size)};
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
    AVIOContext* io = buffer ? avio_alloc_context(buffer, kIoBufferBytes, 0, &stream, ReadMemory, nullptr, SeekMemory)
                             : nullptr;
    if (!io) {
        av_free(buffer);
        return 0;
    }
    {
        const std::atomic<int> running{1};
        CContainerInput input(running);
        std::string error;
        FuzzInput picks(data, size);
        if (input.OpenFrom(io, &error)) Play(input, picks.Take<uint16_t>() * int64_t(10));
    }
    av_freep(&io->buffer);  // FFmpeg may have swapped the buffer it was given for another
    avio_context_free(&io);
    return 0;
}
