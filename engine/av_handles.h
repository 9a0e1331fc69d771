#pragma once
// Owning handles for FFmpeg's objects: the one way the engine frees them. A handle frees its
// object on every return; where a raw pointer has to stay (a packet handed from thread to thread
// through a queue, a field several functions share), it is freed through Free, which calls the
// same deleter and leaves the pointer null. Only FFmpeg's type names appear here, so a header may
// hold a handle without including FFmpeg; still engine-internal, as every FFmpeg type is.

#include <memory>
#include <string>

struct AVAudioFifo;
struct AVBSFContext;
struct AVCodecContext;
struct AVFilterGraph;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;
struct SwsContext;

namespace av_handles {

struct PacketFree {
    void operator()(AVPacket* packet) const;
};
struct FrameFree {
    void operator()(AVFrame* frame) const;
};
struct CodecContextFree {
    void operator()(AVCodecContext* context) const;
};
struct BsfFree {
    void operator()(AVBSFContext* context) const;
};
// A demuxer's context, as avformat_open_input made it.
struct InputFormatFree {
    void operator()(AVFormatContext* context) const;
};
// A muxer's context, with the file it writes to when that is still open.
struct OutputFormatFree {
    void operator()(AVFormatContext* context) const;
};
struct SwsFree {
    void operator()(SwsContext* context) const;
};
struct SwrFree {
    void operator()(SwrContext* context) const;
};
struct AudioFifoFree {
    void operator()(AVAudioFifo* fifo) const;
};
struct FilterGraphFree {
    void operator()(AVFilterGraph* graph) const;
};

using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using BsfPtr = std::unique_ptr<AVBSFContext, BsfFree>;
using InputFormatPtr = std::unique_ptr<AVFormatContext, InputFormatFree>;
using OutputFormatPtr = std::unique_ptr<AVFormatContext, OutputFormatFree>;
using SwsPtr = std::unique_ptr<SwsContext, SwsFree>;
using SwrPtr = std::unique_ptr<SwrContext, SwrFree>;
using AudioFifoPtr = std::unique_ptr<AVAudioFifo, AudioFifoFree>;
using FilterGraphPtr = std::unique_ptr<AVFilterGraph, FilterGraphFree>;

// Null when FFmpeg cannot allocate.
PacketPtr NewPacket();
FramePtr NewFrame();

// Frees what a raw pointer owns, through its handle's deleter, and leaves it null. Null is fine.
void Free(AVPacket*& packet);
void Free(AVFrame*& frame);
void Free(AVCodecContext*& context);
void Free(SwsContext*& context);
void Free(SwrContext*& context);
void Free(AVAudioFifo*& fifo);
// A format context is freed by what made it: a demuxer's (avformat_open_input) or a muxer's.
void FreeInput(AVFormatContext*& context);
void FreeOutput(AVFormatContext*& context);

// FFmpeg's text for an error code.
std::string ErrorText(int error);

}  // namespace av_handles
