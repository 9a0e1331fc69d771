/*
 * Keeps finished region searches on disk. Describe builds a text key from the file's absolute
 * path, size and modification time, the region and the method version; Load and Store find their
 * entry by the SHA-256 hex of that key. Describe must succeed first: an empty key makes Load
 * return false and Store write nothing. An entry holds the key, a duration line, one found line
 * per stretch and a closing end line.
 */
#include "engine/region_search_cache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/sha.h>
}

namespace {

constexpr int kShaBits = 256;

// Gives 64 lowercase hex digits, two per digest byte, high nibble first; empty when no hash
// context can be allocated, which EntryPath turns into no entry.
std::string Sha256Hex(const std::string& text) {
    uint8_t digest[kShaBits / 8];
    AVSHA* sha = av_sha_alloc();
    if (!sha) return {};
    av_sha_init(sha, kShaBits);
    av_sha_update(sha, reinterpret_cast<const uint8_t*>(text.data()), static_cast<unsigned>(text.size()));
    av_sha_final(sha, digest);
    av_free(sha);
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (uint8_t byte : digest) {
        hex += kHex[byte >> 4];
        hex += kHex[byte & 15];
    }
    return hex;
}

}  // namespace

std::string RegionSearchCacheFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache && cache[0] == '/') return std::string(cache) + "/telvane/region-search";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.cache/telvane/region-search";
    return {};
}

bool CRegionSearchCache::Describe(const std::string& path, const PictureRegion& region) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    struct stat status {};
    // A path that cannot be resolved or is not a regular file clears the key, so a key from an
    // earlier Describe is never used for another file.
    if (error || ::stat(absolute.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        m_key.clear();
        return false;
    }
    std::ostringstream key;
    // Nanoseconds are kept, so a same-sized file rewritten within one second still gets a new key.
    key << "telvane region search " << kRegionSearchMethodVersion << '\n'
        << absolute.string() << '\n'
        << status.st_size << ' ' << status.st_mtim.tv_sec << '.' << status.st_mtim.tv_nsec << '\n'
        << region.x << ' ' << region.y << ' ' << region.width << ' ' << region.height << '\n';
    m_key = key.str();
    return true;
}

std::string CRegionSearchCache::EntryPath(const std::string& folder) const {
    if (folder.empty() || m_key.empty()) return {};
    const std::string name = Sha256Hex(m_key);
    return name.empty() ? std::string() : folder + "/" + name;
}

bool CRegionSearchCache::Load(const std::string& folder, RegionSearchState* state) const {
    const std::string entry = EntryPath(folder);
    if (entry.empty()) return false;
    std::ifstream in(entry, std::ios::binary);
    std::string key(m_key.size(), '\0');
    // The stored key is compared byte for byte first, so a colliding hash or an older method's
    // entry is refused.
    if (!in.read(key.data(), std::streamsize(key.size())) || key != m_key) return false;
    std::vector<TimelineSpan> spans;
    long long durationMs = 0;
    std::string word;
    if (!(in >> word >> durationMs) || word != "duration" || durationMs < 0) return false;
    // State is written only on reaching end; a cut-short entry or a malformed found line returns
    // false and leaves it untouched.
    while (in >> word) {
        if (word == "end") {
            state->found = std::move(spans);
            state->durationMs = state->searchedMs = durationMs;
            return true;
        }
        long long start = 0;
        long long end = 0;
        if (word != "found" || !(in >> start >> end) || start < 0 || end < start) return false;
        spans.push_back({TimelineSpanKind::Activity, start, end});
    }
    return false;  // cut short
}

void CRegionSearchCache::Store(const std::string& folder, const RegionSearchState& state) const {
    const std::string entry = EntryPath(folder);
    if (entry.empty()) return;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // Two searches of one process may store the same entry at once.
    static std::atomic<unsigned> s_stores{0};
    // Process id plus a per-process counter, e.g. <hash>.part4211.0, keeps concurrent writers off
    // each other's temporary file.
    const std::string temporary = entry + ".part" + std::to_string(::getpid()) + "." + std::to_string(s_stores++);
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << m_key << "duration " << state.durationMs << '\n';
        for (const TimelineSpan& span : state.found) out << "found " << span.startMs << ' ' << span.endMs << '\n';
        out << "end\n";
        if (!out.flush()) {
            out.close();
            std::remove(temporary.c_str());
            return;
        }
    }
    // Rename replaces the entry in one step, so a reader sees the old file or the whole new one.
    if (std::rename(temporary.c_str(), entry.c_str()) != 0) std::remove(temporary.c_str());
}
