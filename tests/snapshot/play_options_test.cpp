// The command line of telvane-play and the figures it prints.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/playback_speed.h"
#include "tools/telvane_play/play_options.h"
#include "tools/telvane_play/playback_report.h"

namespace {

// Splits on single spaces and drops empty pieces, because a word is kept only when end > start.
// For example, "a  b" gives "a" (0..1), skips the empty piece at 2 and gives "b" from 3. An empty
// line gives no words at all, so "" reaches the parser as an empty argument list.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    size_t start = 0;
    while (start < line.size()) {
        size_t end = line.find(' ', start);
        if (end == std::string::npos) end = line.size();
        if (end > start) words.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

// The expected order shows the parser sorting the actions by atMs and keeping the written order
// when times are equal. That gives 0:step, then 1000:seek, then the two 3000 actions as given:
// snapshot before play.
TEST(PlayOptions, actions_run_in_time_order_and_equal_times_keep_their_order) {
    PlayOptions options;
    std::string error;
    ASSERT_TRUE(ParsePlayOptions(
        Words("--at 3000:snapshot=/tmp/a.jpg --at 1000:seek=0 --at 3000:play --at 0:step clip.mp4"),
        &options, &error))
        << error;

    EXPECT_EQ(options.file, "clip.mp4");
    ASSERT_EQ(options.actions.size(), 4u);
    EXPECT_EQ(options.actions[0].kind, PlayActionKind::Step);
    EXPECT_EQ(options.actions[1].kind, PlayActionKind::Seek);
    EXPECT_EQ(options.actions[1].value, 0);
    EXPECT_EQ(options.actions[2].kind, PlayActionKind::Snapshot);
    EXPECT_EQ(options.actions[2].path, "/tmp/a.jpg");
    EXPECT_EQ(options.actions[3].kind, PlayActionKind::Play);
    EXPECT_EQ(options.actions[3].atMs, 3000);
}

// The speed= action keeps its code in the action's numeric value field, the same field seek= uses
// for its target.
TEST(PlayOptions, speed_time_limit_and_window_size_are_read) {
    PlayOptions options;
    std::string error;
    ASSERT_TRUE(ParsePlayOptions(Words("--speed 4 --for 5000 --window 320x240 --at 10:speed=1 r.dat"),
                                 &options, &error))
        << error;

    EXPECT_TRUE(options.speedGiven);
    EXPECT_EQ(options.speedCode, 4);
    EXPECT_EQ(options.forMs, 5000);
    EXPECT_EQ(options.windowWidth, 320);
    EXPECT_EQ(options.windowHeight, 240);
    EXPECT_EQ(options.actions.at(0).value, 1);
}

// Giving --region turns on the activity listing as well as recording the region. The four numbers
// fill PictureRegion in the order written, and a negative coordinate such as -5 is accepted.
TEST(PlayOptions, a_region_lists_its_movement_instead_of_playing) {
    PlayOptions options;
    std::string error;
    ASSERT_TRUE(ParsePlayOptions(Words("--region 10,-5,300,200 f.rec"), &options, &error)) << error;
    EXPECT_TRUE(options.regionGiven);
    EXPECT_TRUE(options.activity);
    EXPECT_EQ(options.region, (PictureRegion{10, -5, 300, 200}));
}

// Beyond the buttons' codes, --speed and speed= take the review factors, backwards too.
TEST(PlayOptions, review_factors_name_their_speed_codes) {
    const struct {
        const char* line;
        int factor;
    } cases[] = {{"--speed 8 f.rec", 8}, {"--speed 64 f.rec", 64}, {"--speed -16 f.rec", -16}, {"--at 5:speed=-64 f.rec", -64}};
    for (const auto& c : cases) {
        PlayOptions options;
        std::string error;
        ASSERT_TRUE(ParsePlayOptions(Words(c.line), &options, &error)) << c.line << ": " << error;
        // The code comes from --speed when that was given, otherwise from the first action's
        // value. FindPlaybackSpeed then maps the code to an entry whose numerator is the factor,
        // e.g. code from "--speed -16" gives numerator -16.
        const int code = options.speedGiven ? options.speedCode : static_cast<int>(options.actions.at(0).value);
        EXPECT_EQ(FindPlaybackSpeed(code)->numerator, c.factor) << c.line;
    }
}

// The parser checks only that the target is a number; its sign is left to the playing session.
TEST(PlayOptions, a_negative_seek_target_is_passed_on_for_the_session_to_refuse) {
    PlayOptions options;
    std::string error;
    ASSERT_TRUE(ParsePlayOptions(Words("--at 10:seek=-1 f.mkv"), &options, &error)) << error;
    EXPECT_EQ(options.actions.at(0).value, -1);
}

TEST(PlayOptions, bad_command_lines_are_refused_with_a_reason) {
    const char* const kBad[] = {
        "",                          // no file
        "a.mp4 b.mp4",               // two files
        "--at 100 f.mp4",            // no action
        "--at x:pause f.mp4",        // time not a number
        "--at -5:pause f.mp4",       // negative time
        "--at 1:jump f.mp4",         // unknown action
        "--at 1:speed=5 f.mp4",      // speed code out of range
        "--at 1:seek=abc f.mp4",     // seek target not a number
        "--at 1:snapshot= f.mp4",    // snapshot without a path
        "--at 1:clock-snapshot= f.mp4",
        "--speed 9 f.mp4",           // neither a code nor a review factor
        "--speed -4 f.mp4",
        "--speed 128 f.mp4",
        "--for -1 f.mp4",
        "--window 0x10 f.mp4",
        "--window 100000x10 f.mp4",
        "--window 10 f.mp4",
        "--bogus f.mp4",
        "--region 1,2,3 f.mp4",      // a region of three numbers
        "--region 5,5,0,10 f.mp4",   // an empty region
        "f.mp4 --at",                // value missing
    };
    // Each refused line must do both: return false and leave a non-empty reason in error.
    for (const char* line : kBad) {
        SCOPED_TRACE(line);
        PlayOptions options;
        std::string error;
        EXPECT_FALSE(ParsePlayOptions(Words(line), &options, &error));
        EXPECT_FALSE(error.empty());
    }
}

// The expected values follow nearest rank over the sorted values, taking the ceil(percent/100 ×
// n)-th one. {1,2,3,4} at 50 gives rank 2, so 2. {5,1,4,2,3} at 50 gives rank ceil(2.5) = 3, so 3.
// Twenty values at 95 give rank 19, so 190. Input order does not matter.
TEST(PlaybackReport, nearest_rank_percentiles) {
    const struct {
        std::vector<int64_t> values;
        double percent;
        int64_t expected;
    } kCases[] = {
        {{7}, 50, 7},
        {{7}, 95, 7},
        {{1, 2, 3, 4}, 50, 2},
        {{4, 3, 2, 1}, 100, 4},
        {{5, 1, 4, 2, 3}, 50, 3},
        {{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160, 170, 180, 190, 200},
         95, 190},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(NearestRankPercentile(c.values, c.percent), c.expected);
    }
}

// The median is taken on the signed offsets, so nineteen -10s and one 300 give -10. The p95 is
// taken on magnitudes: rank ceil(0.95 × 20) = 19 of {10 ×19, 300} is 10. For {-40,-40,5} the
// magnitudes sort to 5,40,40, and rank 3 gives 40. An empty list gives a count of 0.
TEST(PlaybackReport, offset_median_keeps_its_sign_and_p95_is_of_magnitudes) {
    std::vector<int64_t> offsets(19, -10);
    offsets.push_back(300);

    const OffsetSummary summary = SummariseOffsets(offsets);

    EXPECT_EQ(summary.count, 20u);
    EXPECT_EQ(summary.medianMs, -10);
    EXPECT_EQ(summary.p95AbsoluteMs, 10);
    EXPECT_EQ(SummariseOffsets({-40, -40, 5}).p95AbsoluteMs, 40);
    EXPECT_EQ(SummariseOffsets({}).count, 0u);
}

}  // namespace
