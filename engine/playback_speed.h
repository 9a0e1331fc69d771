#pragma once
// What each speed code means, in one table that every reader of a speed takes it from: the
// session's slow and fast flags and the waits its sync thread fixes, the speed buttons' cycles,
// the mark the status bar shows and the pace a grid's clock runs at. Header only and free of
// FFmpeg, so the user interface reads it as the engine does.

#include <cstdint>

struct PlaybackSpeed {
    int code;
    // The speed as a fraction of the recorded pace.
    int numerator;
    int denominator;
    // Shown before the file's path in the status bar, blanks included; empty at normal speed.
    const char* label;
    // Either flag fixes the waits from the frame rate instead of the clocks, and no sound is
    // written: the video wait is the frame interval divided by the speed, the audio wait is
    // audioDelayMs. At normal speed the sync rule chooses both waits.
    bool slow;
    bool fast;
    uint32_t audioDelayMs;
    // The codes the slow and the fast button go to from this one.
    int slower;
    int faster;
};

constexpr int kNormalSpeed = 0;

constexpr PlaybackSpeed kPlaybackSpeeds[] = {
    {0, 1, 1, "", false, false, 0, 2, 3},             // normal
    {1, 1, 4, "X0.25     ", true, false, 10, 0, 3},   // a quarter
    {2, 1, 2, "X0.5    ", true, false, 10, 1, 3},     // a half
    {3, 2, 1, "X2    ", false, true, 10, 2, 4},       // double
    {4, 4, 1, "X4    ", false, true, 10, 2, 0},       // four times
};

constexpr int kPlaybackSpeedCount = static_cast<int>(sizeof kPlaybackSpeeds / sizeof kPlaybackSpeeds[0]);

// The entry of a code; null for a code outside the table.
constexpr const PlaybackSpeed* FindPlaybackSpeed(int code) {
    return code >= 0 && code < kPlaybackSpeedCount ? &kPlaybackSpeeds[code] : nullptr;
}

// The entry of a code, normal speed for a code outside the table.
constexpr const PlaybackSpeed& PlaybackSpeedOrNormal(int code) {
    const PlaybackSpeed* speed = FindPlaybackSpeed(code);
    return speed ? *speed : kPlaybackSpeeds[kNormalSpeed];
}

// The wait before each picture at a slow or fast speed, from the interval between pictures (ms).
constexpr uint32_t VideoDelayAtSpeedMs(const PlaybackSpeed& speed, uint32_t frameIntervalMs) {
    return frameIntervalMs * static_cast<uint32_t>(speed.denominator) / static_cast<uint32_t>(speed.numerator);
}
