/*
 * Table tests for four pure rules: IsSamePace, RecentPaceMs, IsSettingsStep and ReadsAsMoving.
 * Each table row names its case; PrintTo and the name lambda make that name the case's printed
 * form and its test name, so a failure names the scene it came from.
 */
#include "engine/record/activity_rules.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct PaceCase {
    const char* name;
    // The two frame intervals being compared, in milliseconds; 0 stands for a pace not yet known.
    int64_t aMs, bMs;
    bool same;
};

// The table expects jitter and nearby rates (80 against 67) to be one pace, a doubled interval
// from a dropped frame or a switch to 5 or 12 a second to be another, and an unknown pace to be
// the same as any.
const PaceCase kPaceCases[] = {
    {"twenty_five_a_second_with_clock_jitter", 40, 41, true},
    {"twelve_and_a_half_against_fifteen", 80, 67, true},
    {"night_mode_five_from_twenty_five", 40, 200, false},
    {"back_to_twenty_five_from_five", 200, 40, false},
    {"night_mode_twelve_from_twenty_five", 40, 83, false},
    {"one_dropped_frame", 40, 80, false},
    {"pace_not_known_yet", 0, 200, true},
};

void PrintTo(const PaceCase& c, std::ostream* os) { *os << c.name; }

class SamePace : public testing::TestWithParam<PaceCase> {};

TEST_P(SamePace, FollowsTheTable) {
    const PaceCase& c = GetParam();
    EXPECT_EQ(IsSamePace(c.aMs, c.bMs), c.same);
}

INSTANTIATE_TEST_SUITE_P(Table, SamePace, testing::ValuesIn(kPaceCases),
                         [](const testing::TestParamInfo<PaceCase>& info) { return std::string(info.param.name); });

struct RecentPaceCase {
    const char* name;
    std::vector<int64_t> intervalsMs;
    int64_t paceMs;
};

// The rows read as a median: sorted, {40,40,40,200,200} has 40 in the middle and
// {40,40,200,200,200} has 200. With two intervals the lower one is taken, and no intervals give 0.
const RecentPaceCase kRecentPaceCases[] = {
    {"none", {}, 0},
    {"steady", {40, 40, 40, 40, 40}, 40},
    {"a_dropped_frame_does_not_move_it", {40, 40, 80, 40, 40}, 40},
    {"a_late_frame_and_its_short_successor", {40, 40, 65, 15, 40}, 40},
    {"two_frames_into_night_mode", {40, 40, 40, 200, 200}, 40},
    {"three_frames_into_night_mode", {40, 40, 200, 200, 200}, 200},
    {"even_count_takes_the_lower_middle", {40, 200}, 40},
};

void PrintTo(const RecentPaceCase& c, std::ostream* os) { *os << c.name; }

class RecentPace : public testing::TestWithParam<RecentPaceCase> {};

TEST_P(RecentPace, FollowsTheTable) {
    const RecentPaceCase& c = GetParam();
    EXPECT_EQ(RecentPaceMs(c.intervalsMs), c.paceMs);
}

INSTANTIATE_TEST_SUITE_P(Table, RecentPace, testing::ValuesIn(kRecentPaceCases),
                         [](const testing::TestParamInfo<RecentPaceCase>& info) { return std::string(info.param.name); });

// Key frame sizes as a camera's encoder gave them.
struct KeyStepCase {
    const char* name;
    double previousKeyBytes, keyBytes;
    bool step;
};

// A rise of 5,000 from 21,416 (23%) is expected to count as a step but one from 26,693 to 31,440
// (18%) is not; a fall never counts, and 0 before stands for no earlier key frame.
const KeyStepCase kKeyStepCases[] = {
    {"still_scene", 26'450, 26'576, false},
    {"box_crossing_the_picture", 25'968, 26'170, false},
    {"encoder_settling_after_a_new_frame_rate", 26'693, 31'440, false},
    {"quantiser_lowered_by_two", 21'416, 26'416, true},
    {"bit_rate_quadrupled", 18'876, 32'487, true},
    {"bit_rate_lowered", 32'487, 18'876, false},
    {"first_key_frame", 0, 21'029, false},
};

void PrintTo(const KeyStepCase& c, std::ostream* os) { *os << c.name; }

class SettingsStep : public testing::TestWithParam<KeyStepCase> {};

TEST_P(SettingsStep, FollowsTheTable) {
    const KeyStepCase& c = GetParam();
    EXPECT_EQ(IsSettingsStep(c.previousKeyBytes, c.keyBytes), c.step);
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsStep, testing::ValuesIn(kKeyStepCases),
                         [](const testing::TestParamInfo<KeyStepCase>& info) { return std::string(info.param.name); });

struct MovingCase {
    const char* name;
    double shortBytes, quietBytes;
    bool active;
    bool moving;
};

// Starting a stretch needs twice the quiet level (800 against 400), while 1.5 times only keeps an
// open one going and 1.2 times ends it. A quiet level of 30 rising to 70 is expected not to count
// even though it more than doubles.
const MovingCase kMovingCases[] = {
    {"twice_the_quiet_starts_a_stretch", 800, 400, false, true},
    {"half_again_does_not_start_one", 600, 400, false, false},
    {"half_again_keeps_one_going", 600, 400, true, true},
    {"a_fifth_more_ends_one", 480, 400, true, false},
    {"a_tiny_quiet_level_doubled_is_jitter", 70, 30, false, false},
    {"quieter_than_quiet", 200, 400, true, false},
};

void PrintTo(const MovingCase& c, std::ostream* os) { *os << c.name; }

class Moving : public testing::TestWithParam<MovingCase> {};

TEST_P(Moving, FollowsTheTable) {
    const MovingCase& c = GetParam();
    // active says whether a stretch is already open, which lowers the bar to stay moving.
    EXPECT_EQ(ReadsAsMoving(c.shortBytes, c.quietBytes, c.active), c.moving);
}

INSTANTIATE_TEST_SUITE_P(Table, Moving, testing::ValuesIn(kMovingCases),
                         [](const testing::TestParamInfo<MovingCase>& info) { return std::string(info.param.name); });

}  // namespace
