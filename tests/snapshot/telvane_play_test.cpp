// telvane-play end to end: it plays a file to its end through the engine, takes a snapshot at the
// moment it is told, and the session refuses one while paused. Needs the sound server the test
// command starts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <libexif/exif-data.h>
#include <turbojpeg.h>

#include "tests/support/container_fixtures.h"
#include "tests/support/fixtures.h"

namespace {

std::string PlayerPath() { return std::string(TELVANE_BINARY_DIR) + "/bin/telvane-play"; }

// The "key: value" lines of the report; log lines start with '[' and are skipped.
std::map<std::string, std::string> ReadReport(const std::string& path) {
    std::map<std::string, std::string> report;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const size_t colon = line.find(": ");
        if (line.empty() || line[0] == '[' || colon == std::string::npos) continue;
        report[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return report;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

class TelvanePlayTest : public ::testing::Test {
protected:
    std::string SilentClip(double seconds) {
        fixtures::ClipOptions options;
        options.seconds = seconds;
        options.audioEncoder = "";
        return fixtures::MakeClip(dir, "clip", options);
    }
    // The clip as a recording whose clock starts at 2025-12-10 10:00:05.250 UTC.
    std::string ClockedRecording(const std::string& clip) {
        fixtures::RecordingOptions options;
        options.startMs = 1'765'360'805'250;
        options.audio = "none";
        return fixtures::MakeRecording(dir, clip, "camera.rec", options);
    }

    // A 160x120 clip at 25 pictures a second, with a key frame every `keyFrameInterval` pictures.
    std::string ClipWithKeyFrames(double seconds, int keyFrameInterval, const std::string& name) {
        fixtures::ClipOptions options;
        options.seconds = seconds;
        options.keyFrameInterval = keyFrameInterval;
        return fixtures::MakeClip(dir, name, options);
    }

    fixtures::TempDir dir;
};

TEST_F(TelvanePlayTest, plays_to_the_end_and_snapshots_while_playing_and_paused) {
    const std::string clip = fixtures::MakeContainerFile(dir, fixtures::ContainerKind::Mp4H264Aac);
    ASSERT_FALSE(clip.empty());
    const std::string playing = dir.File("playing.jpg");
    const std::string paused = dir.File("paused.jpg");
    const std::string log = dir.File("play.log");

    const int status = fixtures::RunProgram(
        {PlayerPath(), "--at", "600:snapshot=" + playing, "--at", "800:pause", "--at",
         "1000:snapshot=" + paused, "--at", "1200:play", clip},
        log);

    ASSERT_EQ(status, 0) << ReadText(log);
    std::map<std::string, std::string> report = ReadReport(log);
    EXPECT_EQ(report["ended_by"], "end_of_file") << ReadText(log);
    EXPECT_NE(report["pictures_presented"], "0");
    EXPECT_TRUE(std::filesystem::is_regular_file(playing)) << ReadText(log);
    EXPECT_TRUE(std::filesystem::is_regular_file(paused)) << "the paused picture is taken too";
}

TEST_F(TelvanePlayTest, a_file_that_does_not_open_gives_status_1_and_its_reason) {
    const std::string notMedia = dir.File("not-media.mp4");
    std::ofstream(notMedia) << "plain text, not a video";
    const std::string missing = dir.File("missing.mp4");
    struct Case {
        std::string file;
        std::string reasonHas;
    } cases[] = {{notMedia, ""}, {missing, "No such file or directory"}};
    for (const Case& c : cases) {
        const std::string log = dir.File("play.log");
        EXPECT_EQ(fixtures::RunProgram({PlayerPath(), c.file}, log), 1) << c.file;
        EXPECT_EQ(ReadReport(log)["ended_by"], "not_opened") << c.file;
        const std::string text = ReadText(log);
        EXPECT_NE(text.find("telvane-play: " + c.file + ": " + c.reasonHas), std::string::npos) << text;
    }
}

// The recorder's clock of the first picture: a recording's own stamps in the local zone with its
// offset, and an MP4's creation time; a file without one says so.
TEST_F(TelvanePlayTest, prints_the_recorded_start_of_recordings_and_of_containers_with_a_creation_time) {
    const std::string clip = SilentClip(1.0);
    ASSERT_FALSE(clip.empty());
    const std::string recording = ClockedRecording(clip);
    ASSERT_FALSE(recording.empty());
    const std::string stamped = dir.File("stamped.mp4");
    ASSERT_EQ(fixtures::RunProgram({"ffmpeg", "-v", "error", "-i", clip, "-c", "copy", "-metadata",
                                    "creation_time=2025-12-10T10:00:05Z", stamped}),
              0);

    struct Case {
        std::string file, zone, expected;
    } cases[] = {
        {recording, "CET-1", "2025-12-10T11:00:05.250+01:00"},
        {recording, "UTC", "2025-12-10T10:00:05.250Z"},
        {stamped, "UTC", "2025-12-10T10:00:05.000Z"},
        {clip, "UTC", "n/a"},
    };
    for (const Case& c : cases) {
        setenv("TZ", c.zone.c_str(), 1);
        const std::string log = dir.File("clock.log");
        ASSERT_EQ(fixtures::RunProgram({PlayerPath(), "--open-only", c.file}, log), 0) << ReadText(log);
        EXPECT_EQ(ReadReport(log)["recorded_start"], c.expected) << c.file << " in " << c.zone;
    }
    unsetenv("TZ");
}

std::string ExifText(ExifData* data, ExifIfd ifd, ExifTag tag) {
    ExifEntry* entry = exif_content_get_entry(data->ifd[ifd], tag);
    if (!entry) return "(none)";
    char value[256];
    return exif_entry_get_value(entry, value, sizeof value);
}

// A snapshot carries the recorder's time of its own picture and names where it comes from: the
// time written must be the clock at the position the description names.
TEST_F(TelvanePlayTest, a_snapshot_carries_its_recorded_time_and_source_in_exif) {
    const std::string clip = SilentClip(fixtures::ClipOptions{}.seconds);
    ASSERT_FALSE(clip.empty());
    const std::string recording = ClockedRecording(clip);
    ASSERT_FALSE(recording.empty());
    const std::string snapshot = dir.File("evidence.jpg");
    const std::string log = dir.File("play.log");
    setenv("TZ", "CET-1", 1);
    const int status = fixtures::RunProgram({PlayerPath(), "--at", "700:snapshot=" + snapshot, recording}, log);
    unsetenv("TZ");
    ASSERT_EQ(status, 0) << ReadText(log);

    std::unique_ptr<ExifData, void (*)(ExifData*)> data(exif_data_new_from_file(snapshot.c_str()), exif_data_unref);
    ASSERT_TRUE(data) << "no EXIF in " << snapshot;
    const std::string description = ExifText(data.get(), EXIF_IFD_0, EXIF_TAG_IMAGE_DESCRIPTION);
    int hours = 0, minutes = 0, seconds = 0, ms = 0;
    ASSERT_EQ(std::sscanf(description.c_str(), "camera.rec at %d:%d:%d.%d", &hours, &minutes, &seconds, &ms), 4)
        << description;
    EXPECT_NE(description.find(recording), std::string::npos) << description;
    const int64_t positionMs = ((hours * 60 + minutes) * 60 + seconds) * 1000 + ms;
    EXPECT_GT(positionMs, 0);
    // 11:00:05.250 in that zone at position 0.
    const int64_t clockMs = 11 * 3'600'000 + 5'250 + positionMs;
    char expectedTime[32], expectedSubSeconds[8];
    std::snprintf(expectedTime, sizeof expectedTime, "2025:12:10 %02d:%02d:%02d", int(clockMs / 3'600'000),
                  int(clockMs / 60'000 % 60), int(clockMs / 1000 % 60));
    std::snprintf(expectedSubSeconds, sizeof expectedSubSeconds, "%03d", int(clockMs % 1000));
    EXPECT_EQ(ExifText(data.get(), EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL), expectedTime);
    EXPECT_EQ(ExifText(data.get(), EXIF_IFD_EXIF, EXIF_TAG_SUB_SEC_TIME_ORIGINAL), expectedSubSeconds);
    EXPECT_EQ(ExifText(data.get(), EXIF_IFD_EXIF, EXIF_TAG_OFFSET_TIME_ORIGINAL), "+01:00");
}

// A recorder's clock set back an hour after the first second: the file plays its footage to the
// end, its last position there, and --activity marks the jump with the times it was set from and to.
TEST_F(TelvanePlayTest, a_recording_whose_clock_was_set_back_plays_to_its_end_and_lists_the_jump) {
    const std::string clip = SilentClip(3.0);
    ASSERT_FALSE(clip.empty());
    fixtures::RecordingOptions options;
    options.startMs = 1'765'360'805'000;  // 2025-12-10 10:00:05 UTC
    options.audio = "none";
    options.writerArguments = {"--clock-step", "1000:-3600000"};
    const std::string recording = fixtures::MakeRecording(dir, clip, "set-back.rec", options);
    ASSERT_FALSE(recording.empty());

    const std::string log = dir.File("play.log");
    ASSERT_EQ(fixtures::RunProgram({PlayerPath(), recording}, log), 0) << ReadText(log);
    std::map<std::string, std::string> report = ReadReport(log);
    EXPECT_EQ(report["ended_by"], "end_of_file") << ReadText(log);
    const long long duration = std::atoll(report["duration_ms"].c_str());
    const long long final = std::atoll(report["final_position_ms"].c_str());
    EXPECT_NEAR(double(duration), 3000.0, 200.0) << ReadText(log);
    EXPECT_NEAR(double(final), double(duration), 200.0) << ReadText(log);

    setenv("TZ", "UTC", 1);
    const std::string listing = dir.File("activity.log");
    const int status = fixtures::RunProgram({PlayerPath(), "--activity", recording}, listing);
    unsetenv("TZ");
    ASSERT_EQ(status, 0) << ReadText(listing);
    EXPECT_NE(ReadText(listing).find("clock_set_back: 1000-1000 2025-12-10T10:00:06.000Z - 2025-12-10T09:00:06.000Z"),
              std::string::npos)
        << ReadText(listing);
}

}  // namespace

namespace {

// A report's whole number; -1 when the line is missing.
int64_t Figure(std::map<std::string, std::string>& report, const std::string& key) {
    return report.count(key) ? std::stoll(report[key]) : -1;
}

}  // namespace

// Review at 8 to 64 times shows the key frames alone, each once, forwards and backwards (how long
// each is shown, its share of the time, is a figure of bench/review): a recording's through its index, a container's through the packets the
// demuxer is told to discard. 64 s with a key frame every 2 s: 32 key frames.
TEST_F(TelvanePlayTest, review_speeds_show_each_key_frame_once_in_the_direction_of_play) {
    const std::string clip = ClipWithKeyFrames(64, 50, "groups");
    const std::string recording = fixtures::MakeRecording(dir, clip, "groups.rec");
    ASSERT_FALSE(recording.empty());
    const struct {
        std::string file;
        std::vector<std::string> arguments;
        int64_t backwards;       // pictures shown after a later one
        int64_t finalMs;
    } cases[] = {
        {recording, {"--speed", "16"}, 0, 62000},
        {recording, {"--speed", "-16", "--at", "0:seek=62000"}, 31, 0},
        {clip, {"--speed", "64"}, 0, 62000},
        {clip, {"--speed", "-64", "--at", "0:seek=62000"}, 31, 0},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv{PlayerPath()};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        argv.push_back(c.file);
        const std::string log = dir.File("review.log");
        ASSERT_EQ(fixtures::RunProgram(argv, log), 0) << ReadText(log);
        std::map<std::string, std::string> report = ReadReport(log);
        SCOPED_TRACE(c.file + " " + c.arguments[1] + "\n" + ReadText(log));
        EXPECT_EQ(report["ended_by"], "end_of_file");
        EXPECT_EQ(Figure(report, "pictures_pushed"), 32);
        EXPECT_EQ(Figure(report, "pictures_backwards"), c.backwards);
        EXPECT_EQ(Figure(report, "final_position_ms"), c.finalMs);
    }
}

// A file with one key frame in 30 s would hold one picture for seconds: every picture is shown,
// as fast as they decode.
TEST_F(TelvanePlayTest, review_of_a_file_whose_key_frames_lie_far_apart_shows_every_picture) {
    const std::string recording = fixtures::MakeRecording(dir, ClipWithKeyFrames(30, 1000, "one-key"), "one-key.rec");
    ASSERT_FALSE(recording.empty());
    const std::string log = dir.File("review.log");

    ASSERT_EQ(fixtures::RunProgram({PlayerPath(), "--speed", "16", recording}, log), 0) << ReadText(log);

    std::map<std::string, std::string> report = ReadReport(log);
    EXPECT_EQ(report["ended_by"], "end_of_file") << ReadText(log);
    // The picture in hand when the speed changed may be passed over.
    EXPECT_GE(Figure(report, "pictures_pushed"), 745) << ReadText(log);
    EXPECT_EQ(Figure(report, "pictures_backwards"), 0);
}

namespace {

// The position a "back" action logged as it was asked for; -1 when none was.
int64_t FirstBackFromMs(const std::string& log) {
    const std::string text = ReadText(log);
    const size_t at = text.find("back from ");
    return at == std::string::npos ? -1 : std::stoll(text.substr(at + 10));
}

}  // namespace

// A step back shows the picture one interval (40 ms at 25 a second) before the one shown, decoded
// from the key frame before it; further steps back come from the pictures kept on the way, and a
// step forward goes on from there. At the start nothing is before the picture; playing, it pauses.
TEST_F(TelvanePlayTest, a_step_back_shows_the_picture_before_the_one_shown) {
    const std::string clip = SilentClip(8);
    ASSERT_FALSE(clip.empty());
    const std::string recording = fixtures::MakeRecording(dir, clip, "steps.rec", fixtures::RecordingOptions{});
    ASSERT_FALSE(recording.empty());
    const struct {
        std::string file;
        std::vector<std::string> actions;
        int64_t backByMs;  // from where the first step back started; -1 to check the position alone
        int64_t finalMs;   // when backByMs is -1
    } cases[] = {
        {recording, {"1000:pause", "1200:back"}, 40, 0},
        {clip, {"1000:pause", "1200:back"}, 40, 0},
        {recording, {"1000:pause", "1200:back", "1300:back", "1400:back", "1500:step"}, 80, 0},
        {recording, {"300:pause", "400:seek=0", "800:back"}, -1, 0},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv{PlayerPath(), "--for", "2000"};
        for (const std::string& action : c.actions) argv.insert(argv.end(), {"--at", action});
        argv.push_back(c.file);
        const std::string log = dir.File("back.log");
        ASSERT_EQ(fixtures::RunProgram(argv, log), 0) << ReadText(log);
        std::map<std::string, std::string> report = ReadReport(log);
        SCOPED_TRACE(c.file + " " + c.actions.back() + "\n" + ReadText(log));
        const int64_t expectedMs = c.backByMs >= 0 ? FirstBackFromMs(log) - c.backByMs : c.finalMs;
        EXPECT_EQ(Figure(report, "final_position_ms"), expectedMs);
    }
}

TEST_F(TelvanePlayTest, a_step_back_while_playing_pauses_there) {
    const std::string clip = SilentClip(8);
    ASSERT_FALSE(clip.empty());
    const std::string log = dir.File("back.log");

    ASSERT_EQ(fixtures::RunProgram({PlayerPath(), "--for", "2000", "--at", "1000:back", clip}, log), 0) << ReadText(log);

    std::map<std::string, std::string> report = ReadReport(log);
    EXPECT_EQ(Figure(report, "pictures_backwards"), 1) << ReadText(log);
    EXPECT_LT(Figure(report, "final_position_ms"), FirstBackFromMs(log)) << ReadText(log);
}

// Without sound the pictures keep their own pace, and a speed runs through it faster or slower:
// 8 s at four times play out within the 4 s limit, which at the recorded pace would end them at
// half the file; at a quarter speed the limit ends them near 1 s in.
TEST_F(TelvanePlayTest, a_file_without_sound_plays_at_the_speed_chosen) {
    const std::string clip = SilentClip(8);
    ASSERT_FALSE(clip.empty());
    const struct {
        const char* speed;
        const char* endedBy;
        int64_t mostPositionMs;
    } cases[] = {
        {"4", "end_of_file", 8'000},
        {"1", "time_limit", 1'500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("speed code ") + c.speed);
        const std::string log = dir.File("speed.log");
        ASSERT_EQ(fixtures::RunProgram({PlayerPath(), "--speed", c.speed, "--for", "4000", clip}, log), 0) << ReadText(log);
        std::map<std::string, std::string> report = ReadReport(log);
        EXPECT_EQ(report["ended_by"], c.endedBy);
        EXPECT_LE(Figure(report, "final_position_ms"), c.mostPositionMs);
    }
}

namespace {

struct GrayPicture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;

    int At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Empty when the file is no JPEG.
GrayPicture DecodeGray(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> jpeg{std::istreambuf_iterator<char>(in), {}};
    GrayPicture picture;
    std::unique_ptr<void, int (*)(tjhandle)> decoder(tjInitDecompress(), tjDestroy);
    int subsampling = 0, colours = 0;
    if (!decoder || jpeg.empty() ||
        tjDecompressHeader3(decoder.get(), jpeg.data(), jpeg.size(), &picture.width, &picture.height, &subsampling,
                            &colours) != 0) {
        return {};
    }
    picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);
    if (tjDecompress2(decoder.get(), jpeg.data(), jpeg.size(), picture.pixels.data(), picture.width, 0,
                      picture.height, TJPF_GRAY, 0) != 0) {
        return {};
    }
    return picture;
}

}  // namespace

// The time drawn on the paused picture changes its lower-left corner (the dark box with the text)
// and nothing else: the plain and the stamped snapshot of the same picture differ there in
// many pixels, elsewhere by no more than the JPEG's rounding, and carry the same EXIF. A
// file without a recorded clock gets its offset from the start there: a stamp all the same.
TEST_F(TelvanePlayTest, a_clock_snapshot_differs_from_the_plain_one_in_its_lower_left_corner_only) {
    fixtures::ClipOptions options;
    options.width = 640;
    options.height = 360;
    options.seconds = 1.2;
    options.audioEncoder = "";
    const std::string clip = fixtures::MakeClip(dir, "wide", options);
    ASSERT_FALSE(clip.empty());
    const std::string recording = ClockedRecording(clip);
    ASSERT_FALSE(recording.empty());
    constexpr int kCornerChange = 32;       // grey levels: the box darkens by 70 %
    constexpr int kLeastChangedPixels = 800;  // the offset's box, the smaller, changes about 1,900
    constexpr int kJpegRounding = 12;
    for (const std::string& file : {recording, clip}) {
        SCOPED_TRACE(file);
        const std::string plain = file + "_plain.jpg";
        const std::string stamped = file + "_stamped.jpg";
        const std::string log = dir.File("stamp.log");
        ASSERT_EQ(fixtures::RunProgram({PlayerPath(), "--at", "300:pause", "--at", "500:snapshot=" + plain, "--at",
                                        "500:clock-snapshot=" + stamped, "--at", "600:play", file},
                                       log),
                  0)
            << ReadText(log);
        const GrayPicture before = DecodeGray(plain);
        const GrayPicture after = DecodeGray(stamped);
        ASSERT_EQ(before.width, options.width);
        ASSERT_EQ(before.height, options.height);
        ASSERT_EQ(after.width, before.width);
        ASSERT_EQ(after.height, before.height);
        int changedInCorner = 0;
        int mostChangeElsewhere = 0;
        for (int y = 0; y < before.height; ++y) {
            for (int x = 0; x < before.width; ++x) {
                const int change = std::abs(after.At(x, y) - before.At(x, y));
                if (x < before.width / 2 && y >= before.height * 3 / 4) {
                    changedInCorner += change >= kCornerChange;
                } else {
                    mostChangeElsewhere = std::max(mostChangeElsewhere, change);
                }
            }
        }
        EXPECT_GE(changedInCorner, kLeastChangedPixels);
        EXPECT_LE(mostChangeElsewhere, kJpegRounding);
        using ExifPtr = std::unique_ptr<ExifData, void (*)(ExifData*)>;
        const ExifPtr plainExif(exif_data_new_from_file(plain.c_str()), exif_data_unref);
        const ExifPtr stampedExif(exif_data_new_from_file(stamped.c_str()), exif_data_unref);
        ASSERT_TRUE(plainExif && stampedExif);
        for (const ExifTag tag : {EXIF_TAG_DATE_TIME_ORIGINAL, EXIF_TAG_SUB_SEC_TIME_ORIGINAL}) {
            EXPECT_EQ(ExifText(stampedExif.get(), EXIF_IFD_EXIF, tag), ExifText(plainExif.get(), EXIF_IFD_EXIF, tag));
        }
        EXPECT_EQ(ExifText(stampedExif.get(), EXIF_IFD_0, EXIF_TAG_IMAGE_DESCRIPTION),
                  ExifText(plainExif.get(), EXIF_IFD_0, EXIF_TAG_IMAGE_DESCRIPTION));
    }
}
