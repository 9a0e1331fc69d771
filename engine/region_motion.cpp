/*
 * Finds stretches of movement in one region from a series of grey copies. Add compares each copy
 * with a float background, then learns from it, then counts it towards a run of moving copies. A
 * run of kHoldPictures moving copies opens a stretch dated from the run's first copy. kStillEndsMs
 * without movement closes it at the last moving copy. A stretch opened within kJoinWithinMs of the
 * last found one's end takes over that one's start and replaces it. The first copy, and any copy
 * of a new size, only seeds the background.
 */
#include "engine/region_motion.h"

#include <algorithm>
#include <cstdlib>

void CRegionMotion::Restart() {
    if (m_inStretch) CloseStretch();
    m_background.clear();
    m_movingRun = 0;
    m_lastMoved = false;
}

void CRegionMotion::Add(int64_t timeMs, const uint8_t* grey, int width, int height) {
    if (width <= 0 || height <= 0) return;
    if (width != m_width || height != m_height || m_background.empty()) {
        Restart();
        m_width = width;
        m_height = height;
        m_background.assign(grey, grey + size_t(width) * size_t(height));
        m_changed.assign(m_background.size(), 0);
        return;
    }
    const bool moved = Moves(grey);
    Learn(grey);
    NoteMovement(timeMs, moved);
}

void CRegionMotion::Finish() {
    if (m_inStretch) CloseStretch();
    m_movingRun = 0;
}

// The median difference is the region's brightness shift: light that changes the whole region is
// not movement, however far it moves every pixel.
bool CRegionMotion::Moves(const uint8_t* grey) {
    const size_t count = m_background.size();
    std::vector<int> differences(count);
    // The background is rounded to the nearest grey level before it is subtracted.
    for (size_t i = 0; i < count; ++i) differences[i] = int(grey[i]) - int(m_background[i] + 0.5f);
    std::vector<int> sorted = differences;
    std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(count / 2), sorted.end());
    const int shift = sorted[count / 2];
    size_t changed = 0;
    for (size_t i = 0; i < count; ++i) {
        m_changed[i] = std::abs(differences[i] - shift) > kChangedLevel;
        changed += m_changed[i];
    }
    // For example, a 64x48 copy has 3072 pixels; at 25 per mille, 77 changed pixels count as
    // moving (77000 >= 76800) but 76 do not.
    return changed * 1000 >= size_t(kChangedPerMille) * count;
}

void CRegionMotion::Learn(const uint8_t* grey) {
    for (size_t i = 0; i < m_background.size(); ++i) {
        const float rate = m_changed[i] ? kLearnMoving : kLearnStill;
        m_background[i] += rate * (float(grey[i]) - m_background[i]);
    }
}

void CRegionMotion::NoteMovement(int64_t timeMs, bool moved) {
    m_lastMoved = moved;
    if (!moved) {
        m_movingRun = 0;
        if (m_inStretch && timeMs - m_lastMovingMs >= kStillEndsMs) CloseStretch();
        return;
    }
    // The post-increment makes the run's first moving copy date the run.
    if (m_movingRun++ == 0) m_runStartMs = timeMs;
    if (m_movingRun < kHoldPictures) return;
    if (!m_inStretch) {
        m_inStretch = true;
        m_stretchStartMs = m_runStartMs;
        if (!m_found.empty() && m_runStartMs - m_found.back().endMs <= kJoinWithinMs) {
            m_stretchStartMs = m_found.back().startMs;
            m_found.pop_back();
        }
    }
    m_lastMovingMs = timeMs;
}

void CRegionMotion::CloseStretch() {
    m_found.push_back({TimelineSpanKind::Activity, m_stretchStartMs, m_lastMovingMs});
    m_inStretch = false;
}
