#pragma once
// Searches a whole file for movement inside one region of the picture. The frame sizes say first
// where nothing changes anywhere (a pass over the packets that reads no picture); only the
// stretches around any rise in them are decoded, cheaply (no loop filter, pictures no other is predicted from left
// out, a few pictures a second looked at) and each looked-at picture's region is shrunk to a small
// grey copy for CRegionMotion. A codec whose every picture is a key frame says nothing by its
// frame sizes, so its files are decoded whole. Damaged pictures are passed over instead of read as
// movement.
//
// Threads: Start, Stop and the destructor on the owner's thread; State on any thread. The search
// runs on a thread of its own, which Stop ends within a picture's decoding and joins.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/record/activity_finder.h"
#include "platform/sync.h"

// A rectangle in the picture's own pixels.
struct PictureRegion {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const PictureRegion&, const PictureRegion&) = default;
};

// "X,Y,W,H" in the picture's pixels; false when it is not four whole numbers.
bool ParsePictureRegion(const std::string& text, PictureRegion* region);
// The part of region inside a picture of that size; empty (width or height 0) when none is.
PictureRegion ClipToPicture(const PictureRegion& region, int pictureWidth, int pictureHeight);

struct RegionSearchState {
    std::vector<TimelineSpan> found;  // activity spans, ms from the file's start
    int64_t searchedMs = 0;           // how far the search has come
    int64_t durationMs = 0;
    bool complete = false;            // searched to the end
    bool fromCache = false;
    std::string error;                // why the search could not be made; empty when it could
};

class CRegionSearch {
public:
    CRegionSearch();
    ~CRegionSearch();
    CRegionSearch(const CRegionSearch&) = delete;
    CRegionSearch& operator=(const CRegionSearch&) = delete;

    // Starts searching path; a search under way is stopped first. cacheFolder: where finished
    // searches are kept and looked up; empty keeps none.
    void Start(const std::string& path, const PictureRegion& region, const std::string& cacheFolder);
    void Stop();
    RegionSearchState State() const;

    // The whole search on the calling thread, ended early when stop is set; progress (may be
    // empty) is called with the state as it goes, on this thread.
    using Progress = void (*)(const RegionSearchState& state, void* context);
    static RegionSearchState SearchNow(const std::string& path, const PictureRegion& region,
                                       const std::string& cacheFolder, platform::Event& stop,
                                       Progress progress = nullptr, void* context = nullptr);

private:
    static void Publish(const RegionSearchState& state, void* self);

    platform::Event m_stop;
    platform::Thread m_thread;
    mutable platform::CriticalSection m_csState;
    RegionSearchState m_state;
};
