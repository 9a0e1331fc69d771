// The recorded time burnt into a viewing copy: which time each picture gets, and that the copy
// differs from the plain MP4 in its corner alone.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/clock_overlay.h"
#include "engine/convert/clock_burn.h"
#include "tests/kadrel/mp4_report.h"
#include "tests/support/fixtures.h"
#include "tests/support/zone_scope.h"

namespace {

constexpr int64_t kDec10At10hUtc = 1'765'360'800'000;  // 2025-12-10 10:00:00 UTC

TEST(BurnedClockText, is_each_pictures_own_recorded_time_in_the_local_zone) {
    const fixtures::ZoneScope zone("Europe/Berlin");  // UTC+1 in December
    RecordedClock setBack(ClockKind::DateTime, kDec10At10hUtc);
    setBack.jumps = {{5000, -3'600'000}};  // an hour back at position 5 s
    const RecordedClock secondFile(ClockKind::DateTime, kDec10At10hUtc + 60'000);
    const BurnedClock cut = {{0, RecordedClock(ClockKind::DateTime, kDec10At10hUtc), 2000}};
    const BurnedClock jumped = {{0, setBack, 0}};
    // A camera's two files joined: the second's start lies 60 s after the first's, the MP4 starts at
    // position 1 s of the first.
    const BurnedClock joined = {{-1000, RecordedClock(ClockKind::DateTime, kDec10At10hUtc), 1000},
                                {59'000, secondFile, -59'000}};
    const BurnedClock timeOfDay = {{0, RecordedClock(ClockKind::TimeOfDay, 23 * 3'600'000 + 59 * 60'000), 0}};
    struct Case {
        const char* name;
        const BurnedClock& clock;
        int64_t mp4Ms;
        const char* text;
    } cases[] = {
        {"the stretch's start is the MP4's 0", cut, 0, "2025-12-10 11:00:02"},
        {"seconds run with the picture", cut, 1999, "2025-12-10 11:00:03"},
        {"before the clock was set back", jumped, 4999, "2025-12-10 11:00:04"},
        {"after it: the same hour again", jumped, 5000, "2025-12-10 10:00:05"},
        {"the first file's last moment", joined, 58'999, "2025-12-10 11:00:59"},
        {"the second file's first", joined, 59'000, "2025-12-10 11:01:00"},
        {"a time of day stays as written", timeOfDay, 61'000, "00:00:01"},
        {"no clock, nothing drawn", {}, 0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(BurnedClockText(c.clock, c.mp4Ms), c.text) << c.name;
}

// Picture n of an MP4 as 8-bit grey, width x height.
std::vector<uint8_t> GreyPicture(const fixtures::TempDir& dir, const std::string& mp4, int n) {
    const std::string raw = dir.File("picture.gray");
    const int run = fixtures::RunProgram({"ffmpeg", "-nostdin", "-y", "-v", "error", "-i", mp4, "-vf",
                                          "select=eq(n\\," + std::to_string(n) + ")", "-frames:v", "1", "-f",
                                          "rawvideo", "-pix_fmt", "gray", raw});
    return run == 0 ? fixtures::ReadBytes(raw) : std::vector<uint8_t>{};
}

struct Region {
    int left, top, right, bottom;  // right and bottom excluded
    bool Holds(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// Mean absolute difference of two grey pictures, over the pixels inside (or outside) a region.
double MeanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int width, const Region& region,
                      bool inside) {
    double sum = 0;
    int count = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const int x = int(i % size_t(width)), y = int(i / size_t(width));
        if (region.Holds(x, y) != inside) continue;
        sum += std::abs(int(a[i]) - int(b[i]));
        ++count;
    }
    return count ? sum / count : 0.0;
}

TEST(ClockBurn, changes_the_pictures_corner_and_leaves_the_rest_as_it_was) {
    const fixtures::TempDir dir;
    fixtures::ClipOptions clipOptions;
    clipOptions.width = 640;
    clipOptions.height = 360;
    const std::string clip = fixtures::MakeClip(dir, "clip", clipOptions);
    fixtures::RecordingOptions options;
    options.startMs = uint64_t(kDec10At10hUtc);
    const std::string recording = fixtures::MakeRecording(dir, clip, "cam.rec", options);
    ASSERT_FALSE(recording.empty());
    std::filesystem::create_directories(dir.File("out"));
    const ConvertResult plain = CRecordConverter().Convert(recording, dir.File("out"));
    ASSERT_EQ(plain.status, ConvertStatus::kOk) << plain.detail;
    const std::string burnt = dir.File("out/burnt.mp4");
    std::filesystem::copy_file(plain.outputPath, burnt);
    std::string detail;
    const BurnedClock clock = {{0, RecordedClock(ClockKind::DateTime, kDec10At10hUtc), plain.originMs}};
    ASSERT_EQ(BurnClockInto(burnt, clock, nullptr, {}, &detail), ConvertStatus::kOk) << detail;
    EXPECT_EQ(mp4_report::FilesIn(dir.File("out")).size(), 2u) << "no temporary file is left";

    // The text's box, and around it what the box may reach.
    const ClockOverlayLayout layout = ClockOverlayLayoutFor(360);
    const int boxTop = 360 - layout.margin - layout.fontSize - 2 * layout.boxBorder;
    const Region box{layout.margin, boxTop, layout.margin + 10 * layout.fontSize, 360 - layout.margin};
    const Region reach{0, boxTop - layout.fontSize, 14 * layout.fontSize, 360};
    for (const int n : {0, 37}) {
        SCOPED_TRACE("picture " + std::to_string(n));
        const std::vector<uint8_t> before = GreyPicture(dir, plain.outputPath, n), after = GreyPicture(dir, burnt, n);
        ASSERT_EQ(before.size(), size_t(640 * 360));
        ASSERT_EQ(after.size(), before.size());
        EXPECT_GT(MeanDifference(before, after, 640, box, true), 25.0);
        EXPECT_LT(MeanDifference(before, after, 640, reach, false), 3.0);
    }
}

}  // namespace
