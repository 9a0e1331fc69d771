/*
 * Defines the handles' deleters, each calling the FFmpeg free function for its type. The Free
 * overloads pass a raw pointer through a temporary handle of the matching type, so a raw pointer
 * and a handle are freed the same way.
 */
#include "engine/av_handles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace av_handles {

// av_packet_free nulls only the parameter's copy here, which is why Free nulls the caller's
// pointer itself.
void PacketFree::operator()(AVPacket* packet) const { av_packet_free(&packet); }
void FrameFree::operator()(AVFrame* frame) const { av_frame_free(&frame); }
void CodecContextFree::operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
void BsfFree::operator()(AVBSFContext* context) const { av_bsf_free(&context); }
void InputFormatFree::operator()(AVFormatContext* context) const { avformat_close_input(&context); }

void OutputFormatFree::operator()(AVFormatContext* context) const {
    if (!context) return;
    // The output file is closed before the context is freed, because freeing the context leaves pb
    // open.
    if (context->pb) avio_closep(&context->pb);
    avformat_free_context(context);
}

void SwsFree::operator()(SwsContext* context) const { sws_freeContext(context); }
void SwrFree::operator()(SwrContext* context) const { swr_free(&context); }
void AudioFifoFree::operator()(AVAudioFifo* fifo) const {
    if (fifo) av_audio_fifo_free(fifo);
}

void FilterGraphFree::operator()(AVFilterGraph* graph) const { avfilter_graph_free(&graph); }

PacketPtr NewPacket() { return PacketPtr(av_packet_alloc()); }
FramePtr NewFrame() { return FramePtr(av_frame_alloc()); }

namespace {

// Hands the raw pointer to its handle, which frees it as it goes.
template <typename Handle>
void FreeThrough(typename Handle::pointer& raw) {
    // The handle frees raw when it goes out of scope; a null raw is never passed to the deleter.
    Handle owned(raw);
    // Leaves the caller's pointer null, so a second Free or a later check sees nothing to free.
    raw = nullptr;
}

}  // namespace

void Free(AVPacket*& packet) { FreeThrough<PacketPtr>(packet); }
void Free(AVFrame*& frame) { FreeThrough<FramePtr>(frame); }
void Free(AVCodecContext*& context) { FreeThrough<CodecContextPtr>(context); }
void Free(SwsContext*& context) { FreeThrough<SwsPtr>(context); }
void Free(SwrContext*& context) { FreeThrough<SwrPtr>(context); }
void Free(AVAudioFifo*& fifo) { FreeThrough<AudioFifoPtr>(fifo); }
void FreeInput(AVFormatContext*& context) { FreeThrough<InputFormatPtr>(context); }
void FreeOutput(AVFormatContext*& context) { FreeThrough<OutputFormatPtr>(context); }

std::string ErrorText(int error) {
    // Zero-filled, so the text stays terminated even if av_strerror writes nothing.
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

}  // namespace av_handles
