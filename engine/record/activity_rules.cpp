/*
 * Implements the activity finder's judgements on plain numbers: pace agreement, the median of
 * recent frame intervals, the key-frame step and the movement threshold.
 */
#include "engine/record/activity_rules.h"

#include <algorithm>
#include <array>

namespace {

constexpr size_t kMostIntervals = 16;

}  // namespace

bool IsSamePace(int64_t aMs, int64_t bMs) {
    if (aMs <= 0 || bMs <= 0) return true;
    const double longer = double(std::max(aMs, bMs));
    const double shorter = double(std::min(aMs, bMs));
    // For example, intervals of 40 and 59 ms are one pace because 59 < 60, while 40 and 80 ms are
    // not.
    return longer < shorter * kSamePaceRatio;
}

int64_t RecentPaceMs(std::span<const int64_t> intervalsMs) {
    if (intervalsMs.empty()) return 0;
    std::array<int64_t, kMostIntervals> sorted{};
    const size_t count = std::min(intervalsMs.size(), sorted.size());
    // Only the last 16 intervals count; for example, 40, 40, 120, 40 sorts to 40, 40, 40, 120, and
    // index (4-1)/2 = 1 gives 40.
    std::copy_n(intervalsMs.end() - ptrdiff_t(count), count, sorted.begin());
    std::sort(sorted.begin(), sorted.begin() + ptrdiff_t(count));
    return sorted[(count - 1) / 2];
}

bool IsSettingsStep(double previousKeyBytes, double keyBytes) {
    return previousKeyBytes > 0 && keyBytes >= previousKeyBytes * kKeyFrameStepRatio;
}

bool ReadsAsMoving(double shortBytes, double quietBytes, bool active, const ActivitySensitivity& sensitivity) {
    const double ratio = active ? sensitivity.leaveRatio : sensitivity.enterRatio;
    return shortBytes > quietBytes * ratio && shortBytes - quietBytes > sensitivity.minRiseBytes;
}
