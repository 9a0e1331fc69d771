/*
 * Caches preview pictures by key-frame time. Find accepts the latest key frame at or before a
 * moment only if a stored answer reached that far. Store widens that reach and, past capacity,
 * evicts the least recently used entry.
 */
#include "engine/preview/preview_cache.h"

#include <algorithm>

PreviewPicturePtr CPreviewCache::Find(int64_t atMs) {
    auto after = m_entries.upper_bound(atMs);
    if (after == m_entries.begin()) return nullptr;
    Entry& entry = std::prev(after)->second;
    // Key frame 1000 answered up to 1800: Find(1500) hits, Find(2000) misses, since a later key
    // frame may lie between.
    if (atMs > entry.answeredUpToMs) return nullptr;
    entry.lastUse = ++m_nUses;
    return entry.picture;
}

PreviewPicturePtr CPreviewCache::FindKeyFrame(int64_t keyFrameMs) {
    const auto found = m_entries.find(keyFrameMs);
    if (found == m_entries.end()) return nullptr;
    found->second.lastUse = ++m_nUses;
    return found->second.picture;
}

void CPreviewCache::Store(int64_t askedMs, PreviewPicturePtr picture) {
    if (!picture || m_nCapacity == 0) return;
    Entry& entry = m_entries[picture->keyFrameMs];
    entry.answeredUpToMs = entry.picture ? std::max(entry.answeredUpToMs, askedMs) : std::max(picture->keyFrameMs, askedMs);
    entry.picture = std::move(picture);
    entry.lastUse = ++m_nUses;
    if (m_entries.size() <= m_nCapacity) return;
    const auto oldest = std::min_element(m_entries.begin(), m_entries.end(), [](const auto& a, const auto& b) {
        return a.second.lastUse < b.second.lastUse;
    });
    // The entry just stored has the newest lastUse, so it is never the one erased.
    m_entries.erase(oldest);
}
