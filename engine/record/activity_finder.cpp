#include "engine/record/activity_finder.h"

#include <algorithm>
#include <span>

#include "engine/record/activity_rules.h"

namespace {

// How far a level moves towards a new value after elapsedMs, for a level that takes spanMs.
double Step(int64_t elapsedMs, int64_t spanMs) {
    return std::clamp(double(elapsedMs) / double(spanMs), 0.0, 1.0);
}

}  // namespace

void ActivityFinder::Reset() {
    m_anyFrame = m_anyDelta = m_active = m_pending = false;
    m_anyVideo = false;
    m_lastKeyMs = INT64_MIN;
    m_lastKeyBytes = 0;
    m_settleNext = true;
    m_settleUntilMs = INT64_MIN;
    m_intervalCount = 0;
    m_paceMs = 0;
    m_otherPaceSinceMs = INT64_MIN;
    m_walkedMs = -1;
    m_complete = false;
    platform::CsGuard guard(m_csPublished);
    m_published.clear();
}

void ActivityFinder::AddFrame(int64_t timeMs, bool video, bool keyFrame, uint32_t bytes, bool afterDamage) {
    NoteHole(timeMs, afterDamage);
    if (video) {
        const bool onPace = FollowPace(timeMs);
        if (keyFrame) {
            NoteKeyFrame(timeMs, double(bytes));
        } else if (onPace) {
            TrackLevels(timeMs, double(bytes));
        }
    }
    if (timeMs > m_lastFrameMs || !m_anyFrame) m_lastFrameMs = timeMs;
    m_anyFrame = true;
    m_walkedMs.store(m_lastFrameMs, std::memory_order_relaxed);
    m_complete.store(false, std::memory_order_relaxed);
}

void ActivityFinder::NoteHole(int64_t timeMs, bool afterDamage) {
    if (!m_anyFrame) return;
    if (afterDamage) {
        Publish({TimelineSpanKind::Damage, m_lastFrameMs, std::max(timeMs, m_lastFrameMs)});
    } else if (timeMs - m_lastFrameMs >= kGapMs) {
        Publish({TimelineSpanKind::Gap, m_lastFrameMs, timeMs});
    }
    // Nothing is known of what moved in a hole: a stretch open before it ends there.
    const bool gap = timeMs - m_lastFrameMs >= kGapMs;
    if ((afterDamage || gap) && m_active) CloseStretch();
    if (gap) m_anyDelta = false;  // the scene may have changed
    if (afterDamage || gap) m_anyVideo = false;  // the interval across it is no frame rate
}

// Returns whether the frame at timeMs came at the pace the levels were learned at. A lasting
// change of pace makes every predicted frame larger or smaller by the encoder's own measure, so
// the levels start afresh at the new pace; the frames before it has lasted, and single late ones,
// are not judged. A camera dropping frames at random in low light moves the recent pace for a
// frame or two, which is no lasting change.
bool ActivityFinder::FollowPace(int64_t timeMs) {
    const bool measured = m_anyVideo && timeMs > m_lastVideoMs;
    const int64_t intervalMs = measured ? timeMs - m_lastVideoMs : 0;
    m_anyVideo = true;
    m_lastVideoMs = timeMs;
    if (!measured) return true;
    if (m_intervalCount == m_intervalsMs.size()) {
        std::rotate(m_intervalsMs.begin(), m_intervalsMs.begin() + 1, m_intervalsMs.end());
        --m_intervalCount;
    }
    m_intervalsMs[m_intervalCount++] = intervalMs;
    const int64_t recentMs = RecentPaceMs(std::span<const int64_t>(m_intervalsMs.data(), m_intervalCount));
    if (m_paceMs == 0 || IsSamePace(recentMs, m_paceMs)) {
        if (m_paceMs == 0) m_paceMs = recentMs;
        m_otherPaceSinceMs = INT64_MIN;
    } else if (m_otherPaceSinceMs == INT64_MIN) {
        m_otherPaceSinceMs = timeMs;
    } else if (timeMs - m_otherPaceSinceMs >= kPaceHoldMs) {
        m_paceMs = recentMs;
        m_otherPaceSinceMs = INT64_MIN;
        StartLevelsAfresh(/*encoderSettles=*/true);
    }
    return IsSamePace(intervalMs, m_paceMs);
}

// A key frame that grew with every other frame says the encoder's settings changed. A stretch that
// began since the key frame before was that change, not movement: it is dropped. The encoder keeps
// its frame rate and has been running, so no settling time is given: a stream's first key frame
// is often smaller than the next ones, and settling there would hide the next seconds' movement.
void ActivityFinder::NoteKeyFrame(int64_t timeMs, double bytes) {
    if (IsSettingsStep(m_lastKeyBytes, bytes)) {
        if (m_active && m_activeStartMs > m_lastKeyMs) m_active = false;
        StartLevelsAfresh(/*encoderSettles=*/false);
    }
    m_lastKeyMs = timeMs;
    m_lastKeyBytes = bytes;
}

// The encoder works to new settings or at a new frame rate: the levels are learned again, and
// nothing is known of what moved across the change.
void ActivityFinder::StartLevelsAfresh(bool encoderSettles) {
    if (m_active) CloseStretch();
    m_anyDelta = false;
    m_settleNext = encoderSettles;
}

void ActivityFinder::TrackLevels(int64_t timeMs, double bytes) {
    // The first predicted frames after a key frame are the encoder's, not the scene's: a
    // quality-driven encoder refreshes the noise in them, which makes them larger for a moment; a
    // constant-rate one pays for the key frame's bytes, which makes them smaller. Outside a stretch
    // they leave the levels as they are, and they do not start them.
    const bool afterKey = m_lastKeyMs != INT64_MIN && timeMs >= m_lastKeyMs && timeMs - m_lastKeyMs < kAfterKeyMs;
    if (afterKey && !m_active) {
        m_lastDeltaMs = timeMs;
        return;
    }
    if (!m_anyDelta) {
        m_anyDelta = true;
        m_firstDeltaMs = m_lastDeltaMs = timeMs;
        m_shortLevel = m_quietLevel = bytes;
        if (m_settleNext) m_settleUntilMs = timeMs + kSettleMs;
        m_settleNext = false;
        return;
    }
    const int64_t elapsedMs = std::clamp<int64_t>(timeMs - m_lastDeltaMs, 1, 1000);
    m_lastDeltaMs = timeMs;
    m_shortLevel += (bytes - m_shortLevel) * Step(elapsedMs, kShortLevelMs);
    // An encoder's rate control settles in its first seconds (of the file, or at a new frame rate):
    // the quiet level is the short level then, follows it faster after, and at its lasting pace
    // once the scene is known.
    const int64_t riseMs = std::clamp<int64_t>(timeMs - m_firstDeltaMs, kQuietFirstRiseMs, kQuietRiseMs);
    const bool quieter = m_shortLevel < m_quietLevel;
    m_quietLevel += (m_shortLevel - m_quietLevel) * Step(elapsedMs, quieter ? kQuietFallMs : riseMs);
    // (A clock set back is not taken for the settling seconds.)
    if (timeMs < m_settleUntilMs && m_settleUntilMs - timeMs <= kSettleMs) m_quietLevel = m_shortLevel;

    const bool moving = ReadsAsMoving(m_shortLevel, m_quietLevel, m_active, m_sensitivity);
    if (moving && !m_active) {
        m_active = true;
        m_activeStartMs = timeMs;
        m_activeLastMs = timeMs;
    }
    // The short level lags behind the end of the movement; the last frame that was itself
    // larger than the quiet scene's marks it.
    if (m_active && ReadsAsMoving(bytes, m_quietLevel, true, m_sensitivity)) m_activeLastMs = timeMs;
    if (!moving && m_active) CloseStretch();
}

// A closed stretch waits for the next, which may join it; only a lasting one is published.
void ActivityFinder::CloseStretch() {
    m_active = false;
    const TimelineSpan stretch{TimelineSpanKind::Activity, m_activeStartMs, m_activeLastMs};
    if (m_pending && stretch.startMs - m_pendingSpan.endMs < kJoinWithinMs) {
        m_pendingSpan.endMs = stretch.endMs;
        return;
    }
    if (m_pending && m_pendingSpan.endMs - m_pendingSpan.startMs >= kShortestMs) Publish(m_pendingSpan);
    m_pendingSpan = stretch;
    m_pending = true;
}

void ActivityFinder::Finish() {
    if (m_active) CloseStretch();
    if (m_pending && m_pendingSpan.endMs - m_pendingSpan.startMs >= kShortestMs) Publish(m_pendingSpan);
    m_pending = false;
    m_complete = true;
}

void ActivityFinder::Publish(TimelineSpan span) {
    platform::CsGuard guard(m_csPublished);
    m_published.push_back(span);
}

ActivityTimeline ActivityFinder::Snapshot() const {
    ActivityTimeline timeline;
    timeline.complete = m_complete;
    timeline.walkedMs = m_walkedMs;
    platform::CsGuard guard(m_csPublished);
    timeline.spans = m_published;
    std::stable_sort(timeline.spans.begin(), timeline.spans.end(),
                     [](const TimelineSpan& a, const TimelineSpan& b) { return a.startMs < b.startMs; });
    return timeline;
}
