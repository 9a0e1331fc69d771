#pragma once
// Small pictures of one file's moments, for a pointer hovering the timeline and a dragged slider:
// the key frame at or before the moment, decoded and scaled to at most kPictureWidth by
// kPictureHeight (the picture's aspect kept) on a worker thread of its own, with its own reading
// of the file beside the playback session's. A recording finds its key frame through its index, a
// container through the demuxer's seek. What was decoded stays in a cache of kCachedPictures
// pictures (at most 240 x 240 x 4 bytes each, so under 7.5 MB per file).
//
// Threads: Request and TakeAnswer on any thread (the owner's); the worker opens the file, seeks,
// decodes and calls `ready` when an answer waits. m_csRequests guards the waiting request, the
// answer and the cache, and is never held while reading or decoding.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/preview/preview_cache.h"
#include "platform/sync.h"

class CPreviewDecoder;

struct PreviewAnswer {
    int64_t askedMs = 0;  // ms from the file's start
    PreviewPicturePtr picture;  // null when the moment has no picture that can be shown
};

class CPreviewSource {
public:
    static constexpr int kPictureWidth = 240;
    static constexpr int kPictureHeight = 240;
    static constexpr size_t kCachedPictures = 32;

    // Starts the worker, which opens path at once. `ready` runs on the worker when an answer
    // waits for TakeAnswer; it must return quickly (post to the owner's thread, nothing more).
    CPreviewSource(std::string path, std::function<void()> ready);
    ~CPreviewSource();
    CPreviewSource(const CPreviewSource&) = delete;
    CPreviewSource& operator=(const CPreviewSource&) = delete;

    const std::string& Path() const { return m_strPath; }
    // The picture for atMs when the cache holds it; otherwise null, and the worker is asked for
    // it, replacing a request of before that it has not started on.
    PreviewPicturePtr Request(int64_t atMs);
    // The last answer the worker gave, once; nothing when none waits.
    std::optional<PreviewAnswer> TakeAnswer();

private:
    void WorkerBody();
    std::optional<int64_t> WaitForRequest();
    void Answer(int64_t askedMs, PreviewPicturePtr picture);

    const std::string m_strPath;
    const std::function<void()> m_ready;
    std::atomic<int> m_bRunning{1};
    platform::Event m_wake{platform::ResetKind::Automatic, false};

    // Guarded by m_csRequests.
    platform::CriticalSection m_csRequests;
    std::optional<int64_t> m_nWaitingMs;
    std::optional<PreviewAnswer> m_answer;
    CPreviewCache m_cache{kCachedPictures};

    // The worker's alone.
    std::unique_ptr<CPreviewDecoder> m_pDecoder;
    platform::Thread m_worker;
};
