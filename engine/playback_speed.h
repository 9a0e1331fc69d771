#pragma once
// What each speed code means, in one table that every reader of a speed takes it from: the
// session's slow and fast flags and the waits its sync thread fixes, the speed buttons' cycles,
// the review keys' ladder, the mark the status bar shows and the pace a grid's clock runs at.
// Header only and free of FFmpeg, so the user interface reads it as the engine does.

#include <cstdint>

struct PlaybackSpeed {
    int code;
    // The speed as a fraction of the recorded pace; negative plays backwards.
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
    // Review: only the pictures' key frames are read and decoded, each shown for its share of the
    // time, and no sound.
    bool keyFramesOnly;
    // The codes the review keys go to from this one: one rung down or up the ladder
    // -64x .. -8x, normal, 8x .. 64x.
    int reviewDown;
    int reviewUp;
};

constexpr int kNormalSpeed = 0;

constexpr PlaybackSpeed kPlaybackSpeeds[] = {
    {0, 1, 1, "", false, false, 0, 2, 3, false, 9, 5},                 // normal
    {1, 1, 4, "X0.25     ", true, false, 10, 0, 3, false, 9, 5},       // a quarter
    {2, 1, 2, "X0.5    ", true, false, 10, 1, 3, false, 9, 5},         // a half
    {3, 2, 1, "X2    ", false, true, 10, 2, 4, false, 9, 5},           // double
    {4, 4, 1, "X4    ", false, true, 10, 2, 0, false, 9, 5},           // four times
    {5, 8, 1, "X8    ", false, true, 10, 2, 0, true, 0, 6},            // review forward
    {6, 16, 1, "X16    ", false, true, 10, 2, 0, true, 5, 7},
    {7, 32, 1, "X32    ", false, true, 10, 2, 0, true, 6, 8},
    {8, 64, 1, "X64    ", false, true, 10, 2, 0, true, 7, 8},
    {9, -8, 1, "X-8    ", false, true, 10, 2, 0, true, 10, 0},         // review backwards
    {10, -16, 1, "X-16    ", false, true, 10, 2, 0, true, 11, 9},
    {11, -32, 1, "X-32    ", false, true, 10, 2, 0, true, 12, 10},
    {12, -64, 1, "X-64    ", false, true, 10, 2, 0, true, 12, 11},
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

// The code of a whole factor (1 normal, 2, 4, 8 .. 64, -8 .. -64); -1 when no entry has it.
constexpr int PlaybackSpeedCodeOfFactor(int factor) {
    for (const PlaybackSpeed& speed : kPlaybackSpeeds) {
        if (speed.denominator == 1 && speed.numerator == factor) return speed.code;
    }
    return -1;
}

// The wait before each picture at a slow or fast speed, from the interval between pictures (ms).
constexpr uint32_t VideoDelayAtSpeedMs(const PlaybackSpeed& speed, uint32_t frameIntervalMs) {
    const int numerator = speed.numerator < 0 ? -speed.numerator : speed.numerator;
    return frameIntervalMs * static_cast<uint32_t>(speed.denominator) / static_cast<uint32_t>(numerator);
}

// Review: the wall ms a stretch of recorded time takes at the speed (forwards or backwards).
constexpr int64_t ReviewWallMs(const PlaybackSpeed& speed, int64_t recordedMs) {
    const int64_t numerator = speed.numerator < 0 ? -speed.numerator : speed.numerator;
    const int64_t stretchMs = recordedMs < 0 ? -recordedMs : recordedMs;
    return stretchMs * speed.denominator / numerator;
}
