/*
 * Turns each frame's stamp into timeline ms. ClockOf unwraps the stamp's time of day against the
 * clock so far, or against the start point for the first frame. Next adds the shift and keeps each
 * stream from stepping back by growing the shift instead. ContinueAt and StartNear forget both
 * streams' pace and set how the first frame after them is placed.
 */
#include "engine/record/record_timeline.h"

#include "engine/record/frame_walker.h"

using namespace record_format;

// Recorders stamp wall-clock time, compared by time of day; the clock carries the day over
// midnight so that it keeps rising.
int64_t RecordTimeline::ClockOf(uint64_t stampMs) {
    switch (m_start) {
        case Start::Fresh:
        case Start::At: return int64_t(stampMs % kMsPerDay);
        case Start::Near: return UnwrapTimeOfDay(m_startMs - m_shiftMs, stampMs);
        case Start::Running: break;
    }
    return UnwrapTimeOfDay(m_clockMs, stampMs);
}

int64_t RecordTimeline::Next(uint64_t stampMs, bool audio) {
    m_clockMs = ClockOf(stampMs);
    // For the first frame after ContinueAt, the shift is chosen so that this frame lands exactly
    // at m_startMs, whatever its stamp.
    if (m_start == Start::At) m_shiftMs = m_startMs - m_clockMs;
    m_start = Start::Running;
    m_lastStepMs = 0;
    int64_t timelineMs = m_clockMs + m_shiftMs;
    Stream& stream = audio ? m_audio : m_video;
    // Example of a step back: a stream's last frame is at 10000 with an interval of 40, and this
    // stamp maps to 9000. followingMs is 10040, so the step is -1040. The shift grows by 1040 and
    // the frame is placed at 10040.
    if (stream.any && timelineMs < stream.lastMs) {
        const int64_t followingMs = stream.lastMs + stream.intervalMs;
        m_lastStepMs = timelineMs - followingMs;
        m_shiftMs -= m_lastStepMs;
        timelineMs = followingMs;
    } else if (stream.any && timelineMs > stream.lastMs && timelineMs - stream.lastMs <= kLongestIntervalMs) {
        stream.intervalMs = timelineMs - stream.lastMs;
    }
    stream.any = true;
    stream.lastMs = timelineMs;
    return timelineMs;
}

void RecordTimeline::ContinueAt(int64_t timelineMs) {
    m_start = Start::At;
    m_startMs = timelineMs;
    m_video = m_audio = Stream{};
}

void RecordTimeline::StartNear(int64_t timelineMs, int64_t shiftMs) {
    m_start = Start::Near;
    m_startMs = timelineMs;
    m_shiftMs = shiftMs;
    m_video = m_audio = Stream{};
}
