// The activity finder fed the frame sizes of a fixed camera's still scene whose frame rate or
// encoder settings change on the way, with a stretch of movement in some: only the movement is
// activity. The sizes follow what an encoder gave on such scenes: a constant-rate encoder makes
// each predicted frame about four times larger at 5 pictures a second than at 25, a quality-driven
// one that starts coding the noise nearly thirty times larger; a lowered quantiser made predicted
// frames ten times larger and key frames 40% larger; movement through a tenth of the picture made
// predicted frames three times larger. A camera in low light also drops frames at random.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "engine/record/activity_finder.h"

namespace {

// From fromMs to toMs the camera sends a picture every intervalMs, a key frame every 2 s; in low
// light it drops a share of the predicted frames at random.
struct Stretch {
    int64_t fromMs, toMs;
    int64_t intervalMs;
    uint32_t deltaBytes, keyBytes;
    double droppedShare = 0;
};

struct SceneCase {
    const char* name;
    std::vector<Stretch> stretches;
    std::vector<TimelineSpan> movements;  // predicted frames three times larger
    std::vector<TimelineSpan> expected;
};

void PrintTo(const SceneCase& scene, std::ostream* os) { *os << scene.name; }

std::string Listed(const std::vector<TimelineSpan>& spans) {
    std::string text;
    for (const TimelineSpan& span : spans) text += " " + std::to_string(span.startMs) + "-" + std::to_string(span.endMs);
    return text;
}

constexpr int64_t kKeyEveryMs = 2000;
constexpr int64_t kEdgeToleranceMs = 1000;

bool Within(const std::vector<TimelineSpan>& spans, int64_t timeMs) {
    for (const TimelineSpan& span : spans) {
        if (timeMs >= span.startMs && timeMs < span.endMs) return true;
    }
    return false;
}

// A repeatable draw between 0 and 1.
double Draw(uint32_t* seed) {
    *seed = *seed * 1'103'515'245u + 12'345u;
    return double((*seed >> 16) % 1000) / 1000.0;
}

// Each frame's size wanders by up to a tenth, as a noisy still scene's do.
uint32_t Wander(uint32_t bytes, uint32_t* seed) { return uint32_t(bytes * (0.9 + 0.2 * Draw(seed))); }

std::vector<TimelineSpan> ActivityOf(const SceneCase& scene) {
    ActivityFinder finder;
    uint32_t seed = 1;
    int64_t nextKeyMs = 0;
    for (const Stretch& stretch : scene.stretches) {
        for (int64_t timeMs = stretch.fromMs; timeMs < stretch.toMs; timeMs += stretch.intervalMs) {
            const bool key = timeMs >= nextKeyMs;
            if (key) nextKeyMs = timeMs - timeMs % kKeyEveryMs + kKeyEveryMs;
            if (!key && Draw(&seed) < stretch.droppedShare) continue;
            uint32_t bytes = key ? stretch.keyBytes : stretch.deltaBytes;
            if (!key && Within(scene.movements, timeMs)) bytes *= 3;
            finder.AddFrame(timeMs, true, key, Wander(bytes, &seed), false);
        }
    }
    finder.Finish();
    std::vector<TimelineSpan> activity;
    for (const TimelineSpan& span : finder.Snapshot().spans) {
        if (span.kind == TimelineSpanKind::Activity) activity.push_back(span);
    }
    return activity;
}

constexpr TimelineSpanKind kActivity = TimelineSpanKind::Activity;

const SceneCase kScenes[] = {
    {"constant_rate_night_mode_early_and_late",
     {{0, 10'000, 40, 1000, 20'000},
      {10'000, 40'000, 200, 4000, 30'000},
      {40'000, 90'000, 40, 1000, 20'000},
      {90'000, 120'000, 200, 4000, 30'000},
      {120'000, 150'000, 40, 1000, 20'000}},
     {},
     {}},
    {"quality_driven_night_mode_early_and_late",
     {{0, 10'000, 40, 400, 26'000},
      {10'000, 40'000, 200, 11'000, 40'000},
      {40'000, 90'000, 40, 400, 26'000},
      {90'000, 120'000, 200, 11'000, 40'000},
      {120'000, 150'000, 40, 400, 26'000}},
     {},
     {}},
    {"movement_at_night_mode_rate_late_in_the_file",
     {{0, 70'000, 40, 1000, 20'000}, {70'000, 100'000, 200, 4000, 30'000}},
     {{kActivity, 80'000, 84'000}},
     {{kActivity, 80'000, 84'000}}},
    {"frames_dropped_at_random_in_low_light",
     {{0, 60'000, 40, 1000, 20'000, 0.3}},
     {{kActivity, 20'000, 24'000}, {kActivity, 40'000, 44'000}},
     {{kActivity, 20'000, 24'000}, {kActivity, 40'000, 44'000}}},
    {"quantiser_lowered_at_a_key_frame",
     {{0, 40'000, 40, 300, 20'000}, {40'000, 80'000, 40, 3000, 28'000}},
     {{kActivity, 60'000, 64'000}},
     {{kActivity, 60'000, 64'000}}},
    {"quantiser_lowered_between_key_frames",
     {{0, 41'000, 40, 300, 20'000}, {41'000, 42'000, 40, 3000, 20'000}, {42'000, 80'000, 40, 3000, 28'000}},
     {},
     {}},
};

class SceneActivity : public testing::TestWithParam<SceneCase> {};

TEST_P(SceneActivity, IsTheMovementAlone) {
    const SceneCase& scene = GetParam();
    const std::vector<TimelineSpan> found = ActivityOf(scene);
    ASSERT_EQ(found.size(), scene.expected.size()) << "found:" << Listed(found);
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_NEAR(found[i].startMs, scene.expected[i].startMs, kEdgeToleranceMs) << "stretch " << i;
        EXPECT_NEAR(found[i].endMs, scene.expected[i].endMs, kEdgeToleranceMs) << "stretch " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SceneActivity, testing::ValuesIn(kScenes),
                         [](const testing::TestParamInfo<SceneCase>& info) { return std::string(info.param.name); });

}  // namespace
