// Export by recorded time: how --from-clock and --to-clock are read, and Kadrel writing what each
// camera recorded in the stretch, one MP4 per camera, with the files that hold nothing of it named.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/clock_export_request.h"
#include "tests/kadrel/mp4_report.h"
#include "tests/support/fixtures.h"
#include "tools/kadrel/command_line.h"
#include "tools/kadrel/export_manifest.h"
#include "tests/support/zone_scope.h"

namespace fs = std::filesystem;

namespace {

using Mode = KadrelArguments::Mode;

// Every stretch the tests expect, and every recording's first stamp, is an offset in milliseconds
// from this moment.
constexpr int64_t kDec10At10h = 1'765'360'800'000;  // 2025-12-10 10:00:00 UTC

using fixtures::ZoneScope;

// Wrong times end the program with 1, as a stretch with nothing in it does; a wrong form with 2.
TEST(KadrelClockArguments, name_a_stretch_in_iso_8601_with_or_without_a_zone) {
    // Zone-less times are read in this zone, one hour east of UTC. So "2025-12-10T11:00:00" means
    // 10:00 UTC, and the first case starts exactly at kDec10At10h.
    ZoneScope zone("CET-1");
    const int64_t minute = 60'000;
    // In the second row, 12:00+02:00 and 11:00:30 local are 10:00:00 and 10:00:30 UTC, a stretch
    // of 30 000 ms. In the fourth row, 10:00Z and 11:00 local are the same instant, so it is
    // refused like a reversed stretch.
    struct Case {
        std::vector<std::string> arguments;
        Mode mode;
        std::optional<std::pair<int64_t, int64_t>> stretch;
        // Compared only for kWrong rows. For kConvert rows this value is never looked at.
        int wrongStatus;
    } cases[] = {
        {{"--to-mp4", "a.rec", "--from-clock", "2025-12-10T11:00:00", "--to-clock", "2025-12-10T10:05:00Z"},
         Mode::kConvert, {{kDec10At10h, kDec10At10h + 5 * minute}}, kExitUsage},
        {{"--to-mp4", "--from-clock", "2025-12-10T12:00:00+02:00", "--to-clock", "2025-12-10 11:00:30", "a.rec"},
         Mode::kConvert, {{kDec10At10h, kDec10At10h + 30'000}}, kExitUsage},
        {{"--to-mp4", "a.rec", "--from-clock", "2025-12-10T10:05:00Z", "--to-clock", "2025-12-10T10:00:00Z"},
         Mode::kWrong, std::nullopt, kExitSomeFailed},
        {{"--to-mp4", "a.rec", "--from-clock", "2025-12-10T10:00:00Z", "--to-clock", "2025-12-10T11:00:00"},
         Mode::kWrong, std::nullopt, kExitSomeFailed},  // the same moment
        {{"--to-mp4", "a.rec", "--from-clock", "ten o'clock", "--to-clock", "2025-12-10T11:00:00"},
         Mode::kWrong, std::nullopt, kExitSomeFailed},
        {{"--to-mp4", "a.rec", "--from-clock", "2025-12-10T10:00:00Z"}, Mode::kWrong, std::nullopt, kExitUsage},
        {{"--to-mp4", "a.rec", "--to-clock"}, Mode::kWrong, std::nullopt, kExitUsage},
        {{"--to-mp4", "a.rec", "--from", "0", "--to", "900", "--from-clock", "2025-12-10T10:00:00Z", "--to-clock",
          "2025-12-10T10:01:00Z"},
         Mode::kWrong, std::nullopt, kExitUsage},
    };
    for (const Case& c : cases) {
        // The parser takes argv with the program name first, so the cases list only what follows
        // it.
        std::vector<std::string> arguments{"Kadrel"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        std::string line;
        // The joined command line is attached to each failure so the failing case can be told
        // apart.
        for (const std::string& a : arguments) line += a + " ";
        KadrelArguments parsed = ParseKadrelArguments(arguments);
        EXPECT_EQ(parsed.mode, c.mode) << line;
        // ASSERT ends the test before clockStretch is dereferenced below when it is absent.
        ASSERT_EQ(parsed.clockStretch.has_value(), c.stretch.has_value()) << line;
        if (c.stretch) {
            EXPECT_EQ(parsed.clockStretch->fromEpochMs, c.stretch->first) << line;
            EXPECT_EQ(parsed.clockStretch->toEpochMs, c.stretch->second) << line;
        }
        if (c.mode == Mode::kWrong) {
            EXPECT_EQ(parsed.wrongStatus, c.wrongStatus) << line << parsed.error;
        }
    }
}

// What the player asks for is what the converter reads, whatever the names of the files.
TEST(KadrelClockArguments, the_players_request_reads_back_as_the_same_kinds_of_export) {
    struct Case {
        ExportFormats asked;
    } cases[] = {{{false, true, false}}, {{true, false, false}}, {{true, true, true}}, {{false, true, true}}};
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"Kadrel"};
        // No output folder is given here; only the formats are under test.
        for (const std::string& a : ClockExportArguments({"/v/ch01.rec"}, {kDec10At10h, kDec10At10h + 1000}, {}, c.asked))
            arguments.push_back(a);
        const KadrelArguments parsed = ParseKadrelArguments(arguments);
        ASSERT_EQ(parsed.mode, Mode::kConvert) << parsed.error;
        EXPECT_EQ(parsed.formats.native, c.asked.native);
        EXPECT_EQ(parsed.formats.mp4, c.asked.mp4);
        EXPECT_EQ(parsed.formats.burnClock, c.asked.burnClock);
    }
}

TEST(KadrelClockArguments, the_players_request_reads_back_as_the_same_files_and_stretch) {
    // The 250 ms in the start checks that sub-second precision survives the trip through the
    // arguments.
    const ClockStretch stretch{kDec10At10h + 250, kDec10At10h + 61'000};
    std::vector<std::string> arguments{"Kadrel"};
    // Recording names that look like an option ("--to") or hold a space must come back as
    // recordings. They must not be read as the --to option or split apart.
    for (const std::string& a : ClockExportArguments({"/v/ch01.rec", "--to", "/v/a b.mkv"}, stretch, "/out"))
        arguments.push_back(a);
    const KadrelArguments parsed = ParseKadrelArguments(arguments);
    ASSERT_EQ(parsed.mode, Mode::kConvert) << parsed.error;
    EXPECT_EQ(parsed.recordings, (std::vector<std::string>{"/v/ch01.rec", "--to", "/v/a b.mkv"}));
    EXPECT_EQ(parsed.outputFolder, "/out");
    ASSERT_TRUE(parsed.clockStretch);
    EXPECT_EQ(parsed.clockStretch->fromEpochMs, stretch.fromEpochMs);
    EXPECT_EQ(parsed.clockStretch->toEpochMs, stretch.toEpochMs);
}

// Reads a whole file into a string. A file that cannot be opened gives an empty string.
std::string LogText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The program with no display to open, its names of times in UTC.
int RunKadrel(std::vector<std::string> arguments, const std::string& log) {
    // env drops the display variables so Kadrel cannot open a window. TZ=UTC makes zone-less times
    // such as "10:00:02.5" mean UTC, matching toMs below.
    std::vector<std::string> argv = {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", "TZ=UTC",
                                     TELVANE_BINARY_DIR "/bin/Kadrel"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // The tests read Kadrel's output back from the log file with LogText. The process's exit
    // status is returned.
    return fixtures::RunProgram(argv, log);
}

// As MP4 keeps it: whole seconds, in UTC.
std::string Mp4Time(int64_t epochMs) {
    // Integer division drops the milliseconds, so +1300 ms after kDec10At10h becomes
    // "2025-12-10T10:00:01.000000Z".
    const std::time_t seconds = std::time_t(epochMs / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    // The fraction is written as six zeros, the form report.creationTime is compared in.
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000000Z", &utc);
    return text;
}

// What one camera's MP4 must hold, from the stamps of its recordings' pictures.
struct ExpectedMp4 {
    // These stay -1 until a picture qualifies. A firstMs of -1 means no key picture lies at or
    // before the start, which the test treats as a failure.
    int64_t firstMs = -1, lastMs = -1;  // recorded times of its first and last picture
    int pictures = 0;
};

// Derives the expected MP4 from the recordings themselves. It starts at the last key picture at or
// before fromMs and ends at the last picture at or before toMs.
ExpectedMp4 ExpectedOf(const std::vector<std::string>& recordings, int64_t fromMs, int64_t toMs) {
    std::vector<fixtures::RawFrame> pictures;
    for (const std::string& recording : recordings) {
        record_format::FileHeader header;
        // Audio frames are dropped; only pictures count, key pictures and the rest alike.
        for (const fixtures::RawFrame& frame : fixtures::DecodeRecording(fixtures::ReadBytes(recording), &header))
            if (frame.kind != record_format::kKindAudio) pictures.push_back(frame);
    }
    ExpectedMp4 expected;
    for (const fixtures::RawFrame& picture : pictures) {
        const int64_t at = int64_t(picture.timeMs);
        // a.rec is stamped from +300 with a key every second, so its keys fall at +300 and +1300.
        // With fromMs +1500, std::max keeps the later one, +1300.
        if (picture.kind == record_format::kKindVideoKey && at <= fromMs) expected.firstMs = std::max(expected.firstMs, at);
        // Pictures of all of a camera's files are pooled, so for ch01 the last picture before
        // +2500 comes from the second file.
        if (at <= toMs) expected.lastMs = std::max(expected.lastMs, at);
    }
    // The count runs over the pooled pictures, so pictures of both ch01 files between firstMs and
    // lastMs are counted. The bool adds as 0 or 1.
    for (const fixtures::RawFrame& picture : pictures)
        expected.pictures += int64_t(picture.timeMs) >= expected.firstMs && int64_t(picture.timeMs) <= expected.lastMs;
    return expected;
}

class ClockExportProgramTest : public ::testing::Test {
protected:
    // A 2 s clip at 25 pictures a second, a key picture every second, stamped from startMs on.
    std::string Recording(const std::string& name, int64_t startMs) {
        // The clip is made once per test and reused; the recordings differ only in their start
        // stamp.
        if (m_clip.empty()) m_clip = fixtures::MakeClip(m_dir, "clip");
        fixtures::RecordingOptions options;
        options.startMs = uint64_t(startMs);
        return fixtures::MakeRecording(m_dir, m_clip, name, options);
    }

    std::vector<std::string> Mp4sIn(const std::string& folder) const {
        std::vector<std::string> names;
        // A missing folder gives an empty list rather than an error, so a test can count MP4s
        // where nothing was written.
        if (!fs::is_directory(folder)) return names;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".mp4") names.push_back(entry.path().filename().string());
        // Sorted so that two listings compare equal whatever order the directory returns.
        std::sort(names.begin(), names.end());
        return names;
    }

    fixtures::TempDir m_dir;
    std::string m_clip;
};

TEST_F(ClockExportProgramTest, each_camera_gives_one_mp4_of_the_stretch_and_a_file_outside_it_is_named) {
    // The stretch from 10:00:01.5 to 10:00:02.5 lies inside a, b and the ch01 pair, and an hour
    // before later.rec.
    const int64_t fromMs = kDec10At10h + 1500, toMs = kDec10At10h + 2500;
    const std::string a = Recording("a.rec", kDec10At10h + 300), b = Recording("b.rec", kDec10At10h + 700);
    // One camera's two files, the second beginning where the first ends: one MP4.
    const std::string first = Recording("ch01_20251210100000.rec", kDec10At10h);
    const std::string second = Recording("ch01_20251210100002.rec", kDec10At10h + 2000);
    // Starts an hour after the others, so it holds nothing of the stretch. It must be named in the
    // log without making the run fail.
    const std::string later = Recording("later.rec", kDec10At10h + 3'600'000);
    for (const std::string& made : {a, b, first, second, later}) ASSERT_FALSE(made.empty());
    const std::string out = m_dir.File("out"), log = m_dir.File("run.log");

    // The recordings are passed out of order and the two clock forms differ, one with a zone and
    // one without. The run must still end with kExitConverted.
    EXPECT_EQ(RunKadrel({"--to-mp4", a, b, later, first, second, "--from-clock", "2025-12-10T10:00:01.500Z",
                         "--to-clock", "2025-12-10T10:00:02.5", "--out", out},
                        log),
              kExitConverted)
        << LogText(log);
    const std::string text = LogText(log);
    EXPECT_NE(text.find("later.rec: skipped, nothing recorded in the stretch"), std::string::npos) << text;
    // Each MP4 is named by its camera plus the stretch start in whole seconds, so a start at
    // 10:00:01.5 gives 10-00-01.
    struct Camera {
        std::string mp4;
        std::vector<std::string> recordings;
    } cameras[] = {{"a_2025-12-10_10-00-01.mp4", {a}},
                   {"b_2025-12-10_10-00-01.mp4", {b}},
                   {"ch01_2025-12-10_10-00-01.mp4", {first, second}}};
    // Exactly three MP4s are expected, since later.rec adds none and the two ch01 files add one
    // between them.
    EXPECT_EQ(Mp4sIn(out).size(), std::size(cameras)) << text;
    for (const Camera& camera : cameras) {
        SCOPED_TRACE(camera.mp4);
        const ExpectedMp4 expected = ExpectedOf(camera.recordings, fromMs, toMs);
        // A key picture must precede the start in each camera's files, or there is no expected MP4
        // to compare against.
        ASSERT_GE(expected.firstMs, 0);
        const std::string mp4 = out + "/" + camera.mp4;
        const mp4_report::Report report = mp4_report::Probe(mp4);
        ASSERT_TRUE(report.read) << text;
        // The creation time is the recorded time of the first picture, not the stretch start:
        // +1300 for a.rec, shown as 10:00:01.
        EXPECT_EQ(report.creationTime, Mp4Time(expected.firstMs));
        const std::vector<double> times = mp4_report::PacketTimes(mp4, "video");
        ASSERT_EQ(int(times.size()), expected.pictures);
        EXPECT_NEAR(times.front(), 0.0, 0.001);
        // Picture times are relative to the first picture, so they start near 0 and end at lastMs
        // - firstMs. For example, +1300 to +2260 would give 0.96 s.
        EXPECT_NEAR(times.back(), double(expected.lastMs - expected.firstMs) / 1000.0, 0.001);
        EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
        // For ch01 the pooled pictures of two files must form one increasing timeline that decodes
        // without errors across the join.
        EXPECT_TRUE(mp4_report::DecodesCleanly(mp4));
    }
}

// Natively each file of the camera is written on its own; one manifest holds them and the MP4,
// which it calls a viewing copy when the time is burnt in.
TEST_F(ClockExportProgramTest, a_native_export_by_recorded_time_has_one_manifest_per_camera_that_verifies) {
    const std::string first = Recording("ch01_20251210100000.rec", kDec10At10h);
    const std::string second = Recording("ch01_20251210100002.rec", kDec10At10h + 2000);
    ASSERT_FALSE(first.empty() || second.empty());
    const std::string out = m_dir.File("out"), log = m_dir.File("run.log");
    // The two ch01 files are exported natively and, with --burn-clock, also as an MP4 with the
    // time burnt in.
    ASSERT_EQ(RunKadrel({"--native", "--burn-clock", first, second, "--from-clock", "2025-12-10T10:00:01Z", "--to-clock",
                         "2025-12-10T10:00:03Z", "--out", out},
                        log),
              kExitConverted)
        << LogText(log);
    // Four files are expected for the one camera: the manifest, the MP4, and each native file
    // named by the camera and stretch start followed by its source's name.
    EXPECT_EQ(mp4_report::FilesIn(out),
              (std::vector<std::string>{"ch01_2025-12-10_10-00-01.manifest.json", "ch01_2025-12-10_10-00-01.mp4",
                                        "ch01_2025-12-10_10-00-01_ch01_20251210100000.rec",
                                        "ch01_2025-12-10_10-00-01_ch01_20251210100002.rec"}))
        << LogText(log);
    const std::string manifest = out + "/ch01_2025-12-10_10-00-01.manifest.json";
    std::string error;
    const std::optional<ExportManifest> read = ParseManifest(QByteArray::fromStdString(LogText(manifest)), &error);
    ASSERT_TRUE(read) << error;
    // Three entries are expected, the two native files and the MP4, with the MP4 last.
    ASSERT_EQ(read->files.size(), 3u);
    EXPECT_EQ(read->files[2].kind, kManifestKindViewingCopy);
    EXPECT_EQ(read->sources.size(), 2u);
    // --verify must then pass on the untouched export.
    EXPECT_EQ(RunKadrel({"--verify", manifest}, log), kExitConverted) << LogText(log);
}

TEST_F(ClockExportProgramTest, wrong_times_or_a_stretch_outside_every_file_exit_1_and_write_nothing) {
    const std::string recording = Recording("cam.rec", kDec10At10h);
    ASSERT_FALSE(recording.empty());
    // A 61st second is refused as not a date and time. The 11 December stretch is well formed but
    // lies after every recorded picture.
    struct Case {
        const char* from;
        const char* to;
        const char* said;
    } cases[] = {
        {"2025-12-10T10:00:01Z", "2025-12-10T10:00:00Z", "is not after"},
        {"half past ten", "2025-12-10T10:00:01Z", "is not a date and time"},
        {"2025-12-10T10:00:00Z", "2025-12-10T10:00:61Z", "is not a date and time"},
        {"2025-12-11T10:00:00Z", "2025-12-11T11:00:00Z", "nothing was recorded"},
    };
    // Listed before the runs so each case can show that no MP4 appeared beside the recording.
    const std::vector<std::string> mp4sBefore = Mp4sIn(m_dir.Path());  // the clip the recording is made of
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " " + c.to);
        // Every case reuses the same out path, so it must still not exist after each of them.
        const std::string out = m_dir.File("out"), log = m_dir.File("wrong.log");
        EXPECT_EQ(RunKadrel({"--to-mp4", recording, "--from-clock", c.from, "--to-clock", c.to, "--out", out}, log),
                  kExitSomeFailed);
        EXPECT_NE(LogText(log).find(c.said), std::string::npos) << LogText(log);
        // When nothing is exported, the folder named by --out must not be made at all.
        EXPECT_FALSE(fs::exists(out));
        EXPECT_EQ(Mp4sIn(m_dir.Path()), mp4sBefore);
    }
}

}  // namespace
