#pragma once
// The small pictures one file's previews have decoded, by key frame, with what is known of the
// moments each key frame answers for. A key frame at keyMs found for a moment at askedMs means no
// key frame lies between them: every moment from keyMs to askedMs has that same picture, and is
// answered here without reading the file again. Bounded: the pictures used least recently go.
//
// Threads: none of its own; its owner locks around it.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// A picture as 32-bit pixels 0xffRRGGBB, row after row, with the time of the key frame it shows.
struct PreviewPicture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    int64_t keyFrameMs = 0;  // ms from the file's start
};
using PreviewPicturePtr = std::shared_ptr<const PreviewPicture>;

class CPreviewCache {
public:
    explicit CPreviewCache(size_t capacity) : m_nCapacity(capacity) {}

    // The picture of the key frame at or before atMs, when a moment at or after atMs was already
    // answered by the same key frame; null otherwise.
    PreviewPicturePtr Find(int64_t atMs);
    // The picture of the key frame at keyFrameMs, whatever moments it answered; null when none.
    PreviewPicturePtr FindKeyFrame(int64_t keyFrameMs);
    // Keeps picture as the answer for askedMs (at or after its key frame), forgetting the least
    // recently used picture when there are more than the capacity.
    void Store(int64_t askedMs, PreviewPicturePtr picture);
    size_t Size() const { return m_entries.size(); }

private:
    struct Entry {
        PreviewPicturePtr picture;
        int64_t answeredUpToMs = 0;
        uint64_t lastUse = 0;
    };

    const size_t m_nCapacity;
    std::map<int64_t, Entry> m_entries;  // by key frame ms
    uint64_t m_nUses = 0;
};
