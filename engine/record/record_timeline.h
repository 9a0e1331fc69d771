#pragma once
// A recording's own timeline, built from its frames' order and pace, beside the recorder's clock.
//
// Positions, the duration, the seek index and the pacing of pictures count on the timeline, which
// never runs back within a stream. It follows the stamps wherever they step forward: over midnight,
// and over a jump forward (a recording paused on no motion), which stays a gap of its length. Where
// a stream's stamps step back (the end of summer time, a time server's correction), the timeline
// does not: the frame after the step follows the stream's previous frame by the stream's usual
// frame interval, and the frames after it keep the pace of their stamps from there. The recorder's
// clock then runs behind the timeline by the step; each such clock jump is reported, so that the
// clock at a position shows what the recorder stamped there.
//
// One thread uses an object at a time.

#include <cstdint>

// Where the recorder's clock was set back, on a position scale (ms).
struct ClockJump {
    int64_t atMs;    // the first frame after the jump
    int64_t stepMs;  // how far the clock moved against the timeline there; negative: set back

    friend bool operator==(const ClockJump&, const ClockJump&) = default;
};

class RecordTimeline {
public:
    // A stream's pace is learnt from steps of at most this; a longer one is a gap.
    static constexpr int64_t kLongestIntervalMs = 1000;
    // A stream's frame interval before any step of it has been seen.
    static constexpr int64_t kFirstIntervalMs = 40;

    // The timeline ms of the next frame of a stream (video or audio), from its stamp. The first
    // frame (after a start or ContinueAt) settles where the timeline stands.
    int64_t Next(uint64_t stampMs, bool audio);
    // The step back that the last frame given to Next made the clock take against the timeline
    // (negative), or 0 when it made none.
    int64_t LastClockStepMs() const { return m_lastStepMs; }

    // The next frame (after a seek) lies at timelineMs; what the streams were doing is forgotten.
    void ContinueAt(int64_t timelineMs);
    // The next frame lies near timelineMs, on a clock running shiftMs behind the timeline, as
    // TimelineShiftMs gave it: a scan that starts where the walk has not come yet.
    void StartNear(int64_t timelineMs, int64_t shiftMs);
    // Timeline ms minus the recorder's clock (unwrapped over midnight), as it stands now.
    int64_t TimelineShiftMs() const { return m_shiftMs; }
    // The recorder's clock (unwrapped) of the last frame.
    int64_t ClockMs() const { return m_clockMs; }

private:
    struct Stream {
        bool any = false;
        int64_t lastMs = 0;  // timeline ms of its last frame
        int64_t intervalMs = kFirstIntervalMs;
    };
    enum class Start { Fresh, Near, At, Running };

    int64_t ClockOf(uint64_t stampMs);

    Start m_start = Start::Fresh;
    int64_t m_startMs = 0;  // timeline ms given to ContinueAt or StartNear
    int64_t m_clockMs = 0;
    int64_t m_shiftMs = 0;
    int64_t m_lastStepMs = 0;
    Stream m_video, m_audio;
};
