#pragma once
// The judgements the activity finder makes on frame sizes, as functions of plain values, so they
// can be checked against their table of cases without a walk.
//
// A predicted frame's size in a still scene depends on more than the scene: on the time since the
// frame before it and on the encoder's settings. Cameras change both while recording: a night mode
// drops to 5-12 pictures a second for hours, a reconfigured camera changes its bit rate or quality.
// Neither may read as movement. How much the predicted frames grow or shrink then is the encoder's
// own affair (a constant-rate encoder spends the same bytes per second on fewer frames; a
// quality-driven one may spend more per second, or start coding the sensor's noise and grow a
// hundredfold), so no scale turns one pace or setting into another: the finder learns the still
// scene's level afresh at each lasting change. A change of pace shows in the frames' times. A
// changed setting shows in the key frames too, which movement hardly changes (a key frame codes
// the whole picture, moving or not: a box crossing a tenth of the picture moved it by 2%).

#include <cstdint>
#include <span>

// The short level over the quiet level, to start a stretch of movement and to keep it going.
constexpr double kActivityEnterRatio = 1.6;
constexpr double kActivityLeaveRatio = 1.25;
// A tiny quiet level's jitter is no movement, whatever its ratio.
constexpr double kActivityMinRiseBytes = 48;
// Frame intervals within this factor of each other are one pace: the jitter of a camera's clock
// and of the time stamps' rounding stays inside it, a night mode's drop to 12 or fewer pictures
// from 25 lies outside it, and so does a single dropped frame.
constexpr double kSamePaceRatio = 1.5;
// A key frame this much larger than the one before says the encoder's settings changed.
constexpr double kKeyFrameStepRatio = 1.2;

// Whether two frame intervals (or paces) in ms are one pace. Unknown (0 or less) agrees with
// anything.
bool IsSamePace(int64_t aMs, int64_t bMs);

// The pace of the last few pictures: the median of their intervals in ms (the lower middle one for
// an even count), so a dropped frame or a late one does not move it; 0 for none.
int64_t RecentPaceMs(std::span<const int64_t> intervalsMs);

// Whether a key frame of keyBytes after one of previousKeyBytes (0 when none) says the encoder's
// settings changed: every frame's size steps up with it. A smaller key frame says nothing that the
// predicted frames do not (a quieter scene shows in them at once).
bool IsSettingsStep(double previousKeyBytes, double keyBytes);

// How far above the quiet level the short level must stand. The strip's stretches want movement
// that shows in the whole picture; a search of one small region of it wants any rise at all, as it
// decodes what the sizes point at and judges the region itself.
struct ActivitySensitivity {
    double enterRatio = kActivityEnterRatio;
    double leaveRatio = kActivityLeaveRatio;
    double minRiseBytes = kActivityMinRiseBytes;
};
inline constexpr ActivitySensitivity kWholePictureSensitivity{};
inline constexpr ActivitySensitivity kAnyRiseSensitivity{1.15, 1.08, 8};

// Whether the short level (bytes of the last fraction of a second's predicted frames) stands far
// enough above the quiet level to be movement: to start a stretch, or to keep an active one going.
bool ReadsAsMoving(double shortBytes, double quietBytes, bool active,
                   const ActivitySensitivity& sensitivity = kWholePictureSensitivity);
