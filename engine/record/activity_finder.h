#pragma once
// Finds where the picture changes from the sizes of the compressed video frames alone, without
// decoding: a fixed camera's still scene, sensor noise and all, compresses its predicted frames to
// a steady size; something moving through it makes them larger for as long as it moves. The
// finder keeps two levels of the predicted frames' sizes, a short one (the last fraction of a
// second) and the quiet level of the scene (which falls at once to a quieter scene and rises
// slowly, so night noise becomes the new quiet), and calls a stretch active while the short level
// stands well above the quiet one. Key frames say nothing about movement (their size is the whole
// picture's) and are left out of the levels, and so are the predicted frames just after them,
// which the encoder shapes more than the scene. Ratios rather than byte counts keep the rule for
// any picture size and bit rate.
//
// A lasting change of frame rate, and a change of the encoder's settings (seen in its key frames),
// change every frame's size by the encoder's own measure: the levels start afresh then
// (engine/record/activity_rules.h says why). At the start and at a new frame rate, the encoder's
// rate control takes its first seconds to settle, and they are learned from without being judged.
// A frame that comes off the pace (after a dropped frame, or the first ones at a new rate) is not
// judged.
//
// It also notes the stretches the timeline has no frames for (the recorder stopped) and those it
// lost to damage.
//
// Threads: one thread feeds it (Add*, Finish); Snapshot may be called on any thread at the same
// time and takes m_csPublished briefly; Add* takes it only when a span is published.

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/record/activity_rules.h"
#include "platform/sync.h"

// ClockJump: the recorder's clock was set back at startMs (= endMs); the indexer adds these.
enum class TimelineSpanKind { Activity, Gap, Damage, ClockJump };

struct TimelineSpan {
    TimelineSpanKind kind;
    int64_t startMs;  // on the feeder's clock
    int64_t endMs;

    friend bool operator==(const TimelineSpan&, const TimelineSpan&) = default;
};

// What is known of a file's timeline so far.
struct ActivityTimeline {
    std::vector<TimelineSpan> spans;  // in time order within each kind
    int64_t walkedMs = -1;            // how far the walk has come; -1 before its first frame
    bool complete = false;            // the walk met the end of the data
};

class ActivityFinder {
public:
    // Tuned on our fixtures and the shapes of camera streams: pictures every 40 to 1000 ms, key
    // frames every 1 to 10 s, constant and variable bit rates.
    static constexpr int64_t kAfterKeyMs = 700;
    static constexpr int64_t kShortLevelMs = 400;
    static constexpr int64_t kQuietFallMs = 1000;
    static constexpr int64_t kQuietRiseMs = 60'000;
    static constexpr int64_t kQuietFirstRiseMs = 3000;
    // The encoder's first seconds at the start or at a new frame rate are only learned from.
    static constexpr int64_t kSettleMs = 3000;
    static constexpr int64_t kJoinWithinMs = 1500;  // stretches closer than this are one
    static constexpr int64_t kShortestMs = 400;     // shorter ones are a frame's accident
    static constexpr int64_t kGapMs = 3000;         // no frame for this long is a gap
    static constexpr size_t kPaceIntervals = 5;     // the recent pace is the median of these
    static constexpr int64_t kPaceHoldMs = 1000;    // a recent pace that lasts this long is the pace

    ActivityFinder() = default;
    explicit ActivityFinder(const ActivitySensitivity& sensitivity) : m_sensitivity(sensitivity) {}

    // Forgets everything, for a new walk. Not while another thread calls Snapshot.
    void Reset();
    // One frame of the stream, in time order. afterDamage: the walk stepped over damaged bytes
    // just before it.
    void AddFrame(int64_t timeMs, bool video, bool keyFrame, uint32_t bytes, bool afterDamage);
    // The walk met the end of the data; an open stretch ends at the last frame. Feeding more
    // (a growing file) reopens it.
    void Finish();
    ActivityTimeline Snapshot() const;

private:
    void NoteHole(int64_t timeMs, bool afterDamage);
    bool FollowPace(int64_t timeMs);
    void NoteKeyFrame(int64_t timeMs, double bytes);
    void StartLevelsAfresh(bool encoderSettles);
    void TrackLevels(int64_t timeMs, double bytes);
    void CloseStretch();
    void Publish(TimelineSpan span);

    // Braces as well as the type's own defaults: clang counts only these as initialising a const
    // member, and would otherwise delete the default constructor.
    const ActivitySensitivity m_sensitivity{};
    // Feeder's thread only.
    bool m_anyFrame = false;
    int64_t m_lastFrameMs = 0;
    bool m_anyDelta = false;
    int64_t m_lastDeltaMs = 0;
    int64_t m_firstDeltaMs = 0;
    bool m_settleNext = true;  // the next levels learned are the encoder's first at its frame rate
    int64_t m_settleUntilMs = INT64_MIN;  // the quiet level is the short level before this
    int64_t m_lastKeyMs = INT64_MIN;
    double m_lastKeyBytes = 0;  // 0 while no key frame is known
    bool m_anyVideo = false;
    int64_t m_lastVideoMs = 0;
    std::array<int64_t, kPaceIntervals> m_intervalsMs{};  // the last ones, oldest first
    size_t m_intervalCount = 0;
    int64_t m_paceMs = 0;  // frame interval the levels were learned at; 0 while unknown
    int64_t m_otherPaceSinceMs = INT64_MIN;  // since when the recent pace differs from it
    double m_shortLevel = 0;  // bytes
    double m_quietLevel = 0;  // bytes
    bool m_active = false;
    int64_t m_activeStartMs = 0;
    int64_t m_activeLastMs = 0;
    bool m_pending = false;  // a closed stretch that the next may still join
    TimelineSpan m_pendingSpan{TimelineSpanKind::Activity, 0, 0};

    // Read by Snapshot on any thread.
    std::atomic<int64_t> m_walkedMs{-1};
    std::atomic<bool> m_complete{false};
    mutable platform::CriticalSection m_csPublished;
    std::vector<TimelineSpan> m_published;  // guarded by m_csPublished
};
