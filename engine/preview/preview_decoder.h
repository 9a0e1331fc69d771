#pragma once
// The preview worker's own reading of a file: finds the key frame at or before a moment through
// the input's seek (a recording's index, a container's demuxer) and decodes that one packet to a
// small picture. FFmpeg stays behind this class.
//
// Threads: one thread only, the preview worker's.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/av_handles.h"
#include "engine/preview/preview_cache.h"

class CMediaInput;

class CPreviewDecoder {
public:
    // `running` ends a long look-ahead of a container's seek when the worker stops.
    explicit CPreviewDecoder(const std::atomic<int>& running);
    ~CPreviewDecoder();

    // Opens the file and its picture decoder; false when either cannot be.
    bool Open(const char* path);
    // Reads up to the key frame that shows atMs; its time in ms from the file's start, or nothing
    // when the file has none there.
    std::optional<int64_t> LocateKeyFrame(int64_t atMs);
    // The key frame found last, decoded and scaled to fit maxWidth x maxHeight; null when it
    // cannot be decoded.
    PreviewPicturePtr DecodeKeyFrame(int maxWidth, int maxHeight);

private:
    bool ReadKeyPacket();
    PreviewPicturePtr Scaled(const struct AVFrame& frame, int maxWidth, int maxHeight);

    const std::atomic<int>& m_running;
    std::unique_ptr<CMediaInput> m_pInput;
    av_handles::CodecContextPtr m_pCodec;
    av_handles::PacketPtr m_pKeyPacket;
    av_handles::FramePtr m_pFrame;
    av_handles::SwsPtr m_pScaler;
    int64_t m_nKeyFrameMs = 0;
};

// The size a picture of width x height (sample aspect num:den) is shown at within maxWidth x
// maxHeight, its aspect kept; each side at least 1.
struct PreviewSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const PreviewSize&, const PreviewSize&) = default;
};
PreviewSize FitPreviewSize(int width, int height, int aspectNum, int aspectDen, int maxWidth, int maxHeight);
