// The region's movement rule on grey copies made in the test: a noisy still scene, a light that
// changes the whole region, a single noisy copy, and a block that crosses at known times.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "engine/region_motion.h"
#include "engine/region_search.h"

namespace {

// Builds 48x48 grey copies every 200 ms from a Scene, feeds them to CRegionMotion through Watch,
// and compares the spans it reports. Copy draws a diagonal gradient plus uniform noise, then
// applies the light, the dark block and the spike in that order. All copies of one run draw from
// one generator, so each Watch sees the same copies. The tests expect nothing from still scenes,
// Activity spans for crossings, a fresh start after Restart or a size change, and region text that
// is parsed and clipped to a 320x240 picture.
constexpr int kSide = 48;
constexpr int64_t kStepMs = 200;

struct Scene {
    int noise = 6;               // grey levels of noise per pixel, uniform
    int brightness = 0;          // added to every pixel from lightFromMs on
    // At -1 there is no light change, since Copy adds brightness only when lightFromMs is 0 or
    // more.
    int64_t lightFromMs = -1;
    // With both bounds at -1 the window [from, to) is empty, so no block is drawn.
    int64_t blockFromMs = -1;    // a dark block crosses the region meanwhile
    int64_t blockToMs = -1;
    // At -1 it never matches, because times start at 0.
    int64_t spikeAtMs = -1;      // one copy of heavy noise
    int blockSide = 12;
};

std::vector<uint8_t> Copy(const Scene& scene, int64_t timeMs, std::mt19937& random) {
    std::vector<uint8_t> copy(kSide * kSide);
    std::uniform_int_distribution<int> noise(-scene.noise, scene.noise);
    std::uniform_int_distribution<int> spike(-90, 90);
    const bool block = timeMs >= scene.blockFromMs && timeMs < scene.blockToMs;
    // The block moves 3 pixels a step and wraps modulo 36 (48 - 12); at 3000 ms the step is 15,
    // and 45 % 36 gives x = 9.
    const int blockX = int((timeMs / kStepMs) * 3 % (kSide - scene.blockSide));
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            // The base runs from 100 to 159, so with noise 12 a light of +60 peaks at 231 and one
            // of -70 bottoms at 18.
            int level = 100 + (x * 7 + y * 3) % 60 + noise(random);
            if (scene.lightFromMs >= 0 && timeMs >= scene.lightFromMs) level += scene.brightness;
            // The block replaces the level, so it hides noise and light, but a spike is still
            // added on top.
            if (block && x >= blockX && x < blockX + scene.blockSide && y >= 10 && y < 10 + scene.blockSide) level = 20;
            if (timeMs == scene.spikeAtMs) level += spike(random);
            // The clamp matters for the ±90 spike and for extra noise added to the darkest or
            // brightest pixels.
            copy[size_t(y * kSide + x)] = uint8_t(std::clamp(level, 0, 255));
        }
    }
    return copy;
}

std::vector<TimelineSpan> Watch(const Scene& scene, int64_t lengthMs) {
    // The fixed seed makes every run of a scene repeatable.
    std::mt19937 random(7);
    CRegionMotion motion;
    for (int64_t timeMs = 0; timeMs < lengthMs; timeMs += kStepMs) {
        motion.Add(timeMs, Copy(scene, timeMs, random).data(), kSide, kSide);
    }
    motion.Finish();
    return motion.Found();
}

TEST(RegionMotionTest, StillScenesFindNothingWhateverTheirNoiseOrLight) {
    struct Case {
        const char* name;
        Scene scene;
    };
    const Case cases[] = {
        {"noise", {.noise = 12}},
        {"light switched on", {.brightness = 60, .lightFromMs = 4000}},
        {"light switched off", {.brightness = -70, .lightFromMs = 4000}},
        {"one copy of heavy noise", {.spikeAtMs = 5000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(Watch(c.scene, 12'000).empty());
    }
}

TEST(RegionMotionTest, ABlockCrossingIsFoundWhereItCrossed) {
    struct Case {
        const char* name;
        Scene scene;
        std::vector<TimelineSpan> found;
    };
    const auto Span = [](int64_t start, int64_t end) { return TimelineSpan{TimelineSpanKind::Activity, start, end}; };
    // A span ends at the last copy that shows the block: 6000 is excluded, so a crossing from 3000
    // to 6000 ends at 5800.
    const Case cases[] = {
        {"one crossing", {.blockFromMs = 3000, .blockToMs = 6000}, {Span(3000, 5800)}},
        {"in noise and a light change", {.noise = 12, .brightness = 50, .lightFromMs = 4000, .blockFromMs = 3000, .blockToMs = 6000}, {Span(3000, 5800)}},
        {"a short crossing", {.blockFromMs = 2000, .blockToMs = 3000}, {Span(2000, 2800)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Watch(c.scene, 12'000), c.found);
    }
}

TEST(RegionMotionTest, CopiesThatDoNotFollowOnRestartTheBackground) {
    std::mt19937 random(3);
    CRegionMotion motion;
    const Scene bright{.brightness = 0};
    // This scene is 80 levels darker from its first copy on, so only the restart keeps it from
    // reading as a change.
    const Scene dark{.brightness = -80, .lightFromMs = 0};
    for (int64_t t = 0; t < 2000; t += kStepMs) motion.Add(t, Copy(bright, t, random).data(), kSide, kSide);
    motion.Restart();  // a seek: the next copy is another place of the file
    for (int64_t t = 10'000; t < 12'000; t += kStepMs) motion.Add(t, Copy(dark, t, random).data(), kSide, kSide);
    // and a copy of another size (the region clipped to a smaller picture) starts afresh too
    std::vector<uint8_t> small(16 * 16, 30);
    // The last two copies are a uniform 16x16 picture at level 30.
    motion.Add(12'200, small.data(), 16, 16);
    motion.Add(12'400, small.data(), 16, 16);
    motion.Finish();
    EXPECT_TRUE(motion.Found().empty());
}

TEST(RegionMotionTest, RegionsAreReadAndClippedToThePicture) {
    struct Case {
        const char* text;
        bool parsed;
        PictureRegion clipped;  // to a 320x240 picture
    };
    // Clipping keeps the part inside the picture: "300,200,100,100" keeps 320 - 300 = 20 by 240 -
    // 200 = 40, and "-50,-10,100,40" keeps 50 by 30 from 0,0. A value that does not fit an int,
    // such as 99999999999, is not parsed.
    const Case cases[] = {
        {"0,0,160,120", true, {0, 0, 160, 120}},
        {"300,200,100,100", true, {300, 200, 20, 40}},
        {"-50,-10,100,40", true, {0, 0, 50, 30}},
        {"400,10,20,20", true, {320, 10, 0, 0}},
        {"10,10,0,5", true, {10, 10, 0, 0}},
        {"2147483647,0,2147483647,10", true, {320, 0, 0, 0}},
        {"1,2,3", false, {}},
        {"1,2,3,4,", false, {}},
        {"1;2;3;4", false, {}},
        {"a,b,c,d", false, {}},
        {"", false, {}},
        {"99999999999,0,1,1", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PictureRegion region;
        ASSERT_EQ(ParsePictureRegion(c.text, &region), c.parsed);
        if (c.parsed) {
            EXPECT_EQ(ClipToPicture(region, 320, 240), c.clipped);
        }
    }
}

}  // namespace
