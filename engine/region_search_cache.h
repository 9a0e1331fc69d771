#pragma once
// Finished region searches kept in the user's cache folder, so the same search of the same file
// answers at once. An entry names the file (its absolute path, size and modification time), the
// region and the method's version, and is found by a hash of those; its own text repeats them, so
// a hash that collides, an entry cut short or one of an older method is not taken. Losing an entry
// costs only the search again: failures to write are ignored.
// Any thread; entries are written under a temporary name and renamed, so a reader never sees half.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/record/activity_finder.h"
#include "engine/region_search.h"

// Raised whenever the method's numbers or steps change what a search finds.
inline constexpr int kRegionSearchMethodVersion = 1;

// $XDG_CACHE_HOME/telvane/region-search, else ~/.cache/telvane/region-search; empty when neither
// is known.
std::string RegionSearchCacheFolder();

class CRegionSearchCache {
public:
    // False when the file cannot be looked at (then nothing is kept or looked up).
    bool Describe(const std::string& path, const PictureRegion& region);
    // A finished search's found stretches and duration.
    bool Load(const std::string& folder, RegionSearchState* state) const;
    void Store(const std::string& folder, const RegionSearchState& state) const;

private:
    std::string EntryPath(const std::string& folder) const;

    std::string m_key;  // the entry's first lines
};
