// The table of speeds: each code's factor, mark, flags and waits, and the buttons' cycles through it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/playback_speed.h"

namespace {

TEST(PlaybackSpeeds, EachCodeHasItsFactorMarkFlagsAndWaitAt25PicturesASecond) {
    const struct {
        int code;
        double factor;
        const char* label;
        bool slow;
        bool fast;
        uint32_t videoDelayMs;
    } cases[] = {
        {1, 0.25, "X0.25     ", true, false, 160},
        {2, 0.5, "X0.5    ", true, false, 80},
        {3, 2.0, "X2    ", false, true, 20},
        {4, 4.0, "X4    ", false, true, 10},
    };
    for (const auto& c : cases) {
        const PlaybackSpeed* speed = FindPlaybackSpeed(c.code);
        ASSERT_NE(speed, nullptr) << c.code;
        EXPECT_EQ(speed->code, c.code);
        EXPECT_DOUBLE_EQ(static_cast<double>(speed->numerator) / speed->denominator, c.factor) << c.code;
        EXPECT_STREQ(speed->label, c.label) << c.code;
        EXPECT_EQ(speed->slow, c.slow) << c.code;
        EXPECT_EQ(speed->fast, c.fast) << c.code;
        EXPECT_EQ(VideoDelayAtSpeedMs(*speed, 40), c.videoDelayMs) << c.code;
        EXPECT_EQ(speed->audioDelayMs, 10u) << c.code;
    }
    // Normal speed: no mark, and the sync rule chooses the waits.
    const PlaybackSpeed& normal = *FindPlaybackSpeed(kNormalSpeed);
    EXPECT_EQ(normal.numerator, normal.denominator);
    EXPECT_STREQ(normal.label, "");
    EXPECT_FALSE(normal.slow || normal.fast);
}

TEST(PlaybackSpeeds, CodesOutsideTheTableAreNoneAndCountAsNormal) {
    for (int code : {-1, 13, 100}) {
        EXPECT_EQ(FindPlaybackSpeed(code), nullptr) << code;
        EXPECT_EQ(PlaybackSpeedOrNormal(code).code, kNormalSpeed) << code;
    }
}

// A mark that spelled another factor than its entry's, or a flag on the wrong side of normal,
// would show or play one speed while the rest of the program counts with another.
TEST(PlaybackSpeeds, MarksAndFlagsAgreeWithTheFactor) {
    for (const PlaybackSpeed& speed : kPlaybackSpeeds) {
        EXPECT_EQ(speed.slow, speed.numerator > 0 && speed.numerator < speed.denominator) << speed.code;
        EXPECT_EQ(speed.fast, speed.numerator > speed.denominator || speed.numerator < 0) << speed.code;
        if (speed.code == kNormalSpeed) continue;
        const double factor = static_cast<double>(speed.numerator) / speed.denominator;
        const std::string label = speed.label;
        ASSERT_EQ(label.front(), 'X') << speed.code;
        EXPECT_DOUBLE_EQ(std::stod(label.substr(1)), factor) << speed.code;
    }
}

TEST(PlaybackSpeeds, TheButtonsCycleThroughTheirSideAndBackToNormal) {
    auto follow = [](int PlaybackSpeed::*next) {
        std::vector<int> codes;
        int code = kNormalSpeed;
        do {
            code = PlaybackSpeedOrNormal(code).*next;
            codes.push_back(code);
        } while (code != kNormalSpeed && codes.size() < 5);
        return codes;
    };
    EXPECT_EQ(follow(&PlaybackSpeed::slower), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(follow(&PlaybackSpeed::faster), (std::vector<int>{3, 4, 0}));
    // From the other side each button starts its own cycle: from double or four times slow goes to
    // one half; from one half or one quarter fast goes to double.
    for (int code : {3, 4}) EXPECT_EQ(FindPlaybackSpeed(code)->slower, 2) << code;
    for (int code : {1, 2}) EXPECT_EQ(FindPlaybackSpeed(code)->faster, 3) << code;
}

// The review keys climb one rung at a time from any of the buttons' speeds, stop at either end and
// pass through normal; only the review rungs read key frames alone.
TEST(PlaybackSpeeds, TheReviewKeysClimbTheLadderOfFactors) {
    auto climb = [](int PlaybackSpeed::*next, int from) {
        std::vector<int> factors;
        int code = from;
        for (int i = 0; i < 6; ++i) {
            code = PlaybackSpeedOrNormal(code).*next;
            factors.push_back(PlaybackSpeedOrNormal(code).numerator);
        }
        return factors;
    };
    EXPECT_EQ(climb(&PlaybackSpeed::reviewUp, kNormalSpeed), (std::vector<int>{8, 16, 32, 64, 64, 64}));
    EXPECT_EQ(climb(&PlaybackSpeed::reviewDown, kNormalSpeed), (std::vector<int>{-8, -16, -32, -64, -64, -64}));
    EXPECT_EQ(climb(&PlaybackSpeed::reviewDown, PlaybackSpeedCodeOfFactor(16)), (std::vector<int>{8, 1, -8, -16, -32, -64}));
    for (int code : {1, 2, 3, 4}) EXPECT_EQ(FindPlaybackSpeed(code)->reviewUp, PlaybackSpeedCodeOfFactor(8)) << code;
    for (const PlaybackSpeed& speed : kPlaybackSpeeds) {
        EXPECT_EQ(speed.keyFramesOnly, speed.numerator >= 8 || speed.numerator < 0) << speed.code;
    }
}

TEST(PlaybackSpeeds, AFactorNamesItsCodeAndAReviewStretchTakesItsShareOfTheTime) {
    EXPECT_EQ(PlaybackSpeedCodeOfFactor(1), kNormalSpeed);
    EXPECT_EQ(FindPlaybackSpeed(PlaybackSpeedCodeOfFactor(-16))->numerator, -16);
    for (int factor : {0, 3, 128, -4}) EXPECT_EQ(PlaybackSpeedCodeOfFactor(factor), -1) << factor;
    // A 2 s group of pictures at 16 times: 8 pictures a second, either way.
    EXPECT_EQ(ReviewWallMs(*FindPlaybackSpeed(PlaybackSpeedCodeOfFactor(16)), 2000), 125);
    EXPECT_EQ(ReviewWallMs(*FindPlaybackSpeed(PlaybackSpeedCodeOfFactor(-16)), -2000), 125);
}

}  // namespace
