// Movement searched inside a drawn region, on a scene made for it: a still textured picture with
// sensor noise, a light block crossing its top-left quarter from 10 to 14 s and a dark one its
// bottom-right quarter from 30 to 35 s. Each region finds its own crossing and nothing else, in a
// container and in a recording, past damaged bytes; a finished search is kept and answered again
// at once until the file changes.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <string>
#include <vector>

#include "engine/region_search.h"
#include "tests/support/fixtures.h"

namespace {

// Each found stretch's start and end may lie up to a second either side of the crossing's times in
// the scene.
constexpr int64_t kFoundToleranceMs = 1000;
// Quarters of the 320x240 scene: the light block spans x 10 to 149 and y 20 to 59, inside the
// top-left one, and the dark block spans x 180 to 319 and y 150 to 189, inside the bottom-right
// one, so the bottom-left quarter sees neither.
const PictureRegion kTopLeft{0, 0, 160, 120};
const PictureRegion kBottomRight{160, 120, 160, 120};
const PictureRegion kBottomLeft{0, 120, 160, 120};

class RegionSearchTest : public ::testing::Test {
protected:
    // The scene is made once for the whole suite, since encoding forty seconds of video is slow.
    static void SetUpTestSuite() {
        s_dir = new fixtures::TempDir();
        const std::string graph =
            "nullsrc=s=320x240:r=25:d=40,geq=lum='128+50*sin(X/5)*cos(Y/3)+30*sin((X+2*Y)/11)':cb=128:cr=128,"
            "noise=alls=8:allf=t+u[bg];color=white:s=40x40:r=25:d=40[a];color=black:s=40x40:r=25:d=40[b];"
            "[bg][a]overlay=x='10+mod(t*40\\,100)':y=20:enable='between(t,10,14)'[v];"
            "[v][b]overlay=x='180+mod(t*40\\,100)':y=150:enable='between(t,30,35)'";
        s_clip = s_dir->File("scene.mp4");
        // At 25 frames a second, -g 50 puts a key frame every two seconds, and -bf 0 leaves out
        // B-frames.
        if (fixtures::RunProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", graph, "-c:v", "libx264",
                                  "-preset", "veryfast", "-bf", "0", "-g", "50", "-pix_fmt", "yuv420p", s_clip}) != 0) {
            // An empty path makes every test's SetUp assertion fail, rather than each test meeting
            // a missing file on its own.
            s_clip.clear();
            return;
        }
        // The recording holds only the picture.
        fixtures::RecordingOptions options;
        options.audio = "none";
        s_recording = fixtures::MakeRecording(*s_dir, s_clip, "scene.rec", options);
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    // Both paths must be set before any test runs, so a scene that could not be made shows as a
    // failure, not a pass.
    void SetUp() override {
        ASSERT_FALSE(s_clip.empty());
        ASSERT_FALSE(s_recording.empty());
    }

    // The stop event is never set, so the search runs to its end before SearchNow returns.
    static RegionSearchState Search(const std::string& file, const PictureRegion& region, const std::string& cache = "") {
        platform::Event stop(platform::ResetKind::Manual, false);
        return CRegionSearch::SearchNow(file, region, cache, stop);
    }

    static fixtures::TempDir* s_dir;
    static std::string s_clip;
    static std::string s_recording;
};

fixtures::TempDir* RegionSearchTest::s_dir = nullptr;
std::string RegionSearchTest::s_clip;
std::string RegionSearchTest::s_recording;

// A size mismatch ends only this helper, as ASSERT returns from the function it is in, and the
// calling test goes on.
void ExpectFoundNear(const std::vector<TimelineSpan>& found, const std::vector<TimelineSpan>& expected) {
    ASSERT_EQ(found.size(), expected.size());
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_NEAR(found[i].startMs, expected[i].startMs, kFoundToleranceMs) << "stretch " << i;
        EXPECT_NEAR(found[i].endMs, expected[i].endMs, kFoundToleranceMs) << "stretch " << i;
    }
}

TEST_F(RegionSearchTest, EachRegionFindsItsOwnCrossingInContainersAndRecordings) {
    // The last case's region runs past the picture's edge and is still expected to find the
    // bottom-right crossing.
    const struct {
        const char* name;
        PictureRegion region;
        std::vector<TimelineSpan> expected;
    } cases[] = {
        {"top left", kTopLeft, {{TimelineSpanKind::Activity, 10'000, 14'000}}},
        {"bottom right", kBottomRight, {{TimelineSpanKind::Activity, 30'000, 35'000}}},
        {"bottom left, where nothing moves", kBottomLeft, {}},
        {"bottom right, reaching past the picture", {160, 120, 1000, 1000}, {{TimelineSpanKind::Activity, 30'000, 35'000}}},
    };
    // Every case runs against both the container and the recording.
    for (const std::string& file : {s_clip, s_recording}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(file + ": " + c.name);
            const RegionSearchState state = Search(file, c.region);
            EXPECT_TRUE(state.error.empty()) << state.error;
            EXPECT_TRUE(state.complete);
            ExpectFoundNear(state.found, c.expected);
        }
    }
}

TEST_F(RegionSearchTest, DamagedBytesAreSkippedAndTheSearchGoesOn) {
    record_format::FileHeader header;
    std::vector<fixtures::RawFrame> frames = fixtures::DecodeRecording(fixtures::ReadBytes(s_recording), &header);
    // At 25 frames a second, frames 775 to 799 are the pictures of 31 to 32 s, the middle of the
    // 30 to 35 s crossing.
    ASSERT_GT(frames.size(), 800u);
    // Scribble over the pictures of 31 to 32 s, in the middle of the crossing.
    for (size_t i = 775; i < 800; ++i) {
        // From byte 8 on, every third byte is flipped; the first eight bytes of each payload stay
        // as they were.
        for (size_t at = 8; at < frames[i].payload.size(); at += 3) frames[i].payload[at] ^= 0x5A;
    }
    const std::string damaged = s_dir->File("damaged.rec");
    ASSERT_TRUE(fixtures::WriteBytes(damaged, fixtures::EncodeRecording(header, frames)));
    const RegionSearchState state = Search(damaged, kBottomRight);
    EXPECT_TRUE(state.complete);
    // The damage must neither end the search nor split the crossing into two stretches.
    ExpectFoundNear(state.found, {{TimelineSpanKind::Activity, 30'000, 35'000}});
}

TEST_F(RegionSearchTest, AFinishedSearchIsKeptUntilTheFileChanges) {
    const std::string cache = s_dir->File("cache");
    const std::string copy = s_dir->File("kept.mp4");
    // Working on a copy lets the test change its time without touching the clip that the other
    // tests use.
    ASSERT_TRUE(fixtures::WriteBytes(copy, fixtures::ReadBytes(s_clip)));
    const RegionSearchState first = Search(copy, kTopLeft, cache);
    ASSERT_TRUE(first.complete);
    EXPECT_FALSE(first.fromCache);
    const RegionSearchState again = Search(copy, kTopLeft, cache);
    EXPECT_TRUE(again.fromCache);
    EXPECT_EQ(again.found, first.found);
    EXPECT_EQ(again.durationMs, first.durationMs);
    EXPECT_FALSE(Search(copy, kBottomRight, cache).fromCache) << "another region is another search";

    // This sets both the access and the modification time to a fixed moment, so the file's time
    // changes while its bytes stay the same.
    struct utimbuf times {1'000'000'000, 1'000'000'000};
    ASSERT_EQ(::utime(copy.c_str(), &times), 0);
    EXPECT_FALSE(Search(copy, kTopLeft, cache).fromCache) << "the file changed";
}

TEST_F(RegionSearchTest, WhatCannotBeSearchedSaysWhyAndAStopEndsASearch) {
    // A region with a zero in its size cannot be searched.
    EXPECT_FALSE(Search(s_clip, {10, 10, 0, 40}).error.empty());
    EXPECT_FALSE(Search(s_dir->File("missing.mp4"), kTopLeft).error.empty());
    const std::string text = s_dir->File("text.mp4");
    // Bytes that are no video, under a video name.
    ASSERT_TRUE(fixtures::WriteBytes(text, std::vector<uint8_t>(4096, 'x')));
    EXPECT_FALSE(Search(text, kTopLeft).error.empty());

    CRegionSearch search;
    // Stopped at once, the search has not finished.
    search.Start(s_recording, kTopLeft, "");
    search.Stop();
    EXPECT_FALSE(search.State().complete);
    // Left running, so the object is destroyed in the middle of a search.
    search.Start(s_recording, kBottomRight, "");
    // Destroyed while searching: the destructor ends and joins the search.
}

}  // namespace
