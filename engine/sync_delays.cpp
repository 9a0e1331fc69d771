#include "engine/sync_delays.h"

#include <algorithm>

#include "engine/playback_speed.h"

namespace {

constexpr int kAssumedFramesPerSecond = 25;
constexpr uint32_t kAudioDelayLimitMs = 1000;
// One picture a second, late by up to its own interval: the longest wait of a time line that works.
constexpr uint32_t kVideoDelayLimitMs = 2000;
constexpr uint32_t kVideoDelayFallbackMs = 35;
constexpr uint32_t kVideoDelayAtUseLimitMs = 200;
constexpr uint32_t kVideoDelayAtUseFallbackMs = 40;

constexpr uint32_t kUnknownIntervalMs = 40;
// Within this of the sound the picture is on time; beyond it, in the near-synchronous bands, each
// picture is moved kAimStepMs towards the sound, a step too small to be seen as a jolt.
constexpr int64_t kAimToleranceMs = 10;
constexpr int32_t kAimStepMs = 5;

// Intervals between pictures (ms) of the rates cameras record at. From 60 down to 12.5 pictures a
// second the waits move a picture by a few ms at a time; below that, down to one a second, so few
// pictures come that each must make up a share of the offset itself. Beyond the longest is no
// picture rate but a gap in the time line.
constexpr int32_t kShortestUsualIntervalMs = 16;
constexpr int32_t kLongestUsualIntervalMs = 80;
constexpr int32_t kLongestPictureIntervalMs = 1200;

uint32_t AsDelay(int64_t ms) { return ms > 0 ? static_cast<uint32_t>(ms) : 0; }

bool IsUsualFrameInterval(int32_t frameIntervalMs) {
    return frameIntervalMs >= kShortestUsualIntervalMs && frameIntervalMs <= kLongestUsualIntervalMs;
}

bool IsLongFrameInterval(int32_t frameIntervalMs) {
    return frameIntervalMs > kLongestUsualIntervalMs && frameIntervalMs <= kLongestPictureIntervalMs;
}

// aheadMs: how far the video clock is ahead of the audio clock (behind when negative). Each
// picture makes up half the offset, within half an interval either way: the offset is gone within
// a few pictures, and the pace never doubles or halves, even on a clock that jitters.
uint32_t LongIntervalDelayMs(int32_t frameIntervalMs, int64_t aheadMs) {
    if (aheadMs >= -kAimToleranceMs && aheadMs <= kAimToleranceMs) return AsDelay(frameIntervalMs);
    const int64_t mostMs = frameIntervalMs / 2;
    return AsDelay(frameIntervalMs + std::clamp<int64_t>(aheadMs / 2, -mostMs, mostMs));
}

uint32_t VideoBehindDelayMs(int32_t frameIntervalMs) {
    if (frameIntervalMs > 10) return AsDelay(frameIntervalMs - 10);
    if (frameIntervalMs > 0) return 10;
    return 25;
}

uint32_t SlightlyBehindDelayMs(int32_t frameIntervalMs, int64_t behindMs) {
    if (frameIntervalMs > 100) return AsDelay(frameIntervalMs - frameIntervalMs / 5);
    if (IsUsualFrameInterval(frameIntervalMs) && behindMs > kAimToleranceMs) return AsDelay(frameIntervalMs - kAimStepMs);
    if (frameIntervalMs > 0) return AsDelay(frameIntervalMs);
    return 30;
}

uint32_t LevelOrSlightlyAheadDelayMs(int32_t frameIntervalMs, int64_t aheadMs) {
    if (!IsUsualFrameInterval(frameIntervalMs)) return 40;
    return AsDelay(aheadMs > kAimToleranceMs ? frameIntervalMs + kAimStepMs : frameIntervalMs);
}

// A time line that steps back gives a negative interval; the picture still waits the plain
// fallback rather than not at all.
uint32_t VideoAheadDelayMs(int32_t frameIntervalMs) {
    if (frameIntervalMs < 0) return kVideoDelayFallbackMs;
    return AsDelay(IsUsualFrameInterval(frameIntervalMs) ? frameIntervalMs + 10 : frameIntervalMs);
}

SyncDelays ChooseDelaysByTheTable(int64_t audioClockMs, int64_t videoClockMs, int32_t frameIntervalMs,
                                  int64_t audioFrameMs) {
    const int64_t audioAheadMs = audioClockMs - videoClockMs;
    SyncDelays delays;
    if (audioAheadMs > 200) {  // video far behind: show pictures quickly, feed sound slowly
        delays.audioDelayMs = AsDelay(audioFrameMs - 10);
        delays.videoDelayMs = 10;
    } else if (audioAheadMs >= 20) {  // video behind
        delays.clockSettled = true;
        delays.audioDelayMs = AsDelay(audioFrameMs - 5);
        delays.videoDelayMs = VideoBehindDelayMs(frameIntervalMs);
    } else if (audioAheadMs > 0) {  // in step, video slightly behind
        delays.videoDelayMs = SlightlyBehindDelayMs(frameIntervalMs, audioAheadMs);
    } else if (-audioAheadMs > 150) {  // video ahead
        delays.videoDelayMs = VideoAheadDelayMs(frameIntervalMs);
    } else {  // video level or slightly ahead
        delays.clockSettled = true;
        delays.videoDelayMs = LevelOrSlightlyAheadDelayMs(frameIntervalMs, -audioAheadMs);
    }
    return delays;
}

}  // namespace

SyncDelays ChooseNormalSpeedDelays(int64_t audioClockMs, int64_t videoClockMs, int32_t frameIntervalMs,
                                   int64_t audioFrameMs) {
    SyncDelays delays = ChooseDelaysByTheTable(audioClockMs, videoClockMs, frameIntervalMs, audioFrameMs);
    if (IsLongFrameInterval(frameIntervalMs)) {
        delays.videoDelayMs = LongIntervalDelayMs(frameIntervalMs, videoClockMs - audioClockMs);
    }
    return delays;
}

SyncDelays ChooseOwnPaceDelays(int32_t frameIntervalMs) {
    SyncDelays delays;
    delays.videoDelayMs = frameIntervalMs > 0 ? AsDelay(frameIntervalMs) : kUnknownIntervalMs;
    return delays;
}

bool ChooseSpeedDelays(int speedCode, int framesPerSecond, SyncDelays* delays) {
    const PlaybackSpeed* speed = FindPlaybackSpeed(speedCode);
    if (!speed || !(speed->slow || speed->fast)) return false;
    const int fps = framesPerSecond > 0 ? framesPerSecond : kAssumedFramesPerSecond;
    delays->videoDelayMs = VideoDelayAtSpeedMs(*speed, static_cast<uint32_t>(1000 / fps));
    delays->audioDelayMs = speed->audioDelayMs;
    return true;
}

bool LimitDelays(SyncDelays* delays) {
    const bool exceeded = delays->videoDelayMs > kVideoDelayLimitMs || delays->audioDelayMs > kAudioDelayLimitMs;
    if (delays->audioDelayMs > kAudioDelayLimitMs) delays->audioDelayMs = 0;
    if (delays->videoDelayMs > kVideoDelayLimitMs) delays->videoDelayMs = kVideoDelayFallbackMs;
    return exceeded;
}

uint32_t VideoDelayAtUseMs(uint32_t videoDelayMs, int32_t frameIntervalMs) {
    const int64_t longestMs = IsLongFrameInterval(frameIntervalMs) ? frameIntervalMs + frameIntervalMs / 2 : 0;
    const int64_t limitMs = std::max<int64_t>(kVideoDelayAtUseLimitMs, longestMs);
    return videoDelayMs > limitMs ? kVideoDelayAtUseFallbackMs : videoDelayMs;
}
