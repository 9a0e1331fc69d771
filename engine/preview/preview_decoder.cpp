#include "engine/preview/preview_decoder.h"

#include <algorithm>

#include "engine/media_input.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mathematics.h>
#include <libswscale/swscale.h>
}

namespace {

// A seek lands on a key frame or a few packets before one (a container's other streams, a
// recording's sound); past this many the moment has no key frame to show.
constexpr int kMostPacketsToKeyFrame = 2000;

}  // namespace

PreviewSize FitPreviewSize(int width, int height, int aspectNum, int aspectDen, int maxWidth, int maxHeight) {
    if (width <= 0 || height <= 0 || maxWidth <= 0 || maxHeight <= 0) return {};
    // The picture's shape as shown: its width stretched by the sample aspect.
    const int64_t shownWidth = aspectNum > 0 && aspectDen > 0 ? int64_t{width} * aspectNum / aspectDen : width;
    const int64_t across = std::max<int64_t>(shownWidth, 1);
    if (across * maxHeight >= int64_t{height} * maxWidth) {
        return {maxWidth, static_cast<int>(std::max<int64_t>(1, int64_t{maxWidth} * height / across))};
    }
    return {static_cast<int>(std::max<int64_t>(1, int64_t{maxHeight} * across / height)), maxHeight};
}

CPreviewDecoder::CPreviewDecoder(const std::atomic<int>& running) : m_running(running) {}

CPreviewDecoder::~CPreviewDecoder() = default;

bool CPreviewDecoder::Open(const char* path) {
    m_pInput = MakeMediaInput(path, m_running, InputUse::kPictures);
    std::string error;
    if (!m_pInput->Open(path, &error)) return false;
    const InputStream& video = m_pInput->Video();
    if (video.index < 0 || !video.parameters) return false;
    const AVCodec* codec = avcodec_find_decoder(video.parameters->codec_id);
    if (!codec) return false;
    m_pCodec.reset(avcodec_alloc_context3(codec));
    if (!m_pCodec || avcodec_parameters_to_context(m_pCodec.get(), video.parameters) < 0) return false;
    m_pCodec->pkt_timebase = video.packetTimeBase;
    // One picture at a time: threads would only add their start-up to each.
    m_pCodec->thread_count = 1;
    // A camera's key frame may be an I-picture without the marks that make a decoder show it.
    m_pCodec->flags2 |= AV_CODEC_FLAG2_SHOW_ALL;
    m_pKeyPacket = av_handles::NewPacket();
    m_pFrame = av_handles::NewFrame();
    return m_pKeyPacket && m_pFrame && avcodec_open2(m_pCodec.get(), codec, nullptr) >= 0;
}

std::optional<int64_t> CPreviewDecoder::LocateKeyFrame(int64_t atMs) {
    if (!m_pCodec || !m_pInput->SeekToKeyFrameFor(std::max<int64_t>(0, atMs)) || !ReadKeyPacket()) return std::nullopt;
    const InputStream& video = m_pInput->Video();
    const int64_t stamp = m_pKeyPacket->pts != AV_NOPTS_VALUE ? m_pKeyPacket->pts : m_pKeyPacket->dts;
    if (stamp == AV_NOPTS_VALUE) {
        m_nKeyFrameMs = atMs;  // unstamped: the moment asked for is the best there is
    } else {
        m_nKeyFrameMs = std::max<int64_t>(0, av_rescale_q(stamp, video.clockBase, kMillisecondTimeBase) - m_pInput->OriginMs());
    }
    return m_nKeyFrameMs;
}

bool CPreviewDecoder::ReadKeyPacket() {
    const int pictures = m_pInput->Video().index;
    for (int read = 0; read < kMostPacketsToKeyFrame && m_running; ++read) {
        AVPacket* packet = nullptr;
        if (m_pInput->Read(&packet) != ReadResult::kPacket) return false;
        av_handles::PacketPtr owned(packet);
        if (owned->stream_index != pictures || !(owned->flags & AV_PKT_FLAG_KEY)) continue;
        av_packet_unref(m_pKeyPacket.get());
        av_packet_move_ref(m_pKeyPacket.get(), owned.get());
        return true;
    }
    return false;
}

// The key frame alone: sent, then drained, so a decoder that holds pictures back for reordering
// gives it up at once; the flush readies the decoder for the next one.
PreviewPicturePtr CPreviewDecoder::DecodeKeyFrame(int maxWidth, int maxHeight) {
    if (!m_pCodec || !m_pKeyPacket->data) return nullptr;
    avcodec_flush_buffers(m_pCodec.get());
    PreviewPicturePtr picture;
    if (avcodec_send_packet(m_pCodec.get(), m_pKeyPacket.get()) >= 0 && avcodec_send_packet(m_pCodec.get(), nullptr) >= 0 &&
        avcodec_receive_frame(m_pCodec.get(), m_pFrame.get()) >= 0) {
        picture = Scaled(*m_pFrame, maxWidth, maxHeight);
        av_frame_unref(m_pFrame.get());
    }
    avcodec_flush_buffers(m_pCodec.get());
    return picture;
}

PreviewPicturePtr CPreviewDecoder::Scaled(const AVFrame& frame, int maxWidth, int maxHeight) {
    const PreviewSize size = FitPreviewSize(frame.width, frame.height, frame.sample_aspect_ratio.num,
                                            frame.sample_aspect_ratio.den, maxWidth, maxHeight);
    if (size.width == 0) return nullptr;
    m_pScaler.reset(sws_getCachedContext(m_pScaler.release(), frame.width, frame.height,
                                         static_cast<AVPixelFormat>(frame.format), size.width, size.height,
                                         AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!m_pScaler) return nullptr;
    auto picture = std::make_shared<PreviewPicture>();
    picture->width = size.width;
    picture->height = size.height;
    picture->keyFrameMs = m_nKeyFrameMs;
    picture->pixels.resize(static_cast<size_t>(size.width) * static_cast<size_t>(size.height));
    uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(picture->pixels.data()), nullptr, nullptr, nullptr};
    const int strides[4] = {size.width * 4, 0, 0, 0};
    if (sws_scale(m_pScaler.get(), frame.data, frame.linesize, 0, frame.height, planes, strides) != size.height) return nullptr;
    return picture;
}
