// Kadrel's command line: how it is read, and the program converting without a display.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <unistd.h>

#include "tests/support/fixtures.h"
#include "tools/kadrel/command_line.h"

namespace fs = std::filesystem;

namespace {

using Mode = KadrelArguments::Mode;

TEST(KadrelArguments, are_read_as_the_window_or_the_conversion_form) {
    // A number is taken as a language only as the first argument. After a recording it stays a
    // recording, and 99999999 also stays a recording. --out may sit between recordings, "--" turns
    // "--out" into a recording, and --to-mp4 may come after the recordings. An unknown option
    // collects no recordings, while an --out with no value keeps those read before it.
    struct Case {
        std::vector<std::string> arguments;
        Mode mode;
        std::vector<std::string> recordings;
        std::string folder;
        std::optional<uint32_t> language;
    } cases[] = {
        {{"Kadrel"}, Mode::kWindow, {}, "", std::nullopt},
        {{"Kadrel", "2052"}, Mode::kWindow, {}, "", 2052u},
        {{"Kadrel", "1031", "a.rec"}, Mode::kWindow, {"a.rec"}, "", 1031u},
        {{"Kadrel", "a.rec", "1031"}, Mode::kWindow, {"a.rec", "1031"}, "", std::nullopt},
        {{"Kadrel", "99999999"}, Mode::kWindow, {"99999999"}, "", std::nullopt},
        {{"Kadrel", "--to-mp4", "a.rec", "b.rec"}, Mode::kConvert, {"a.rec", "b.rec"}, "", std::nullopt},
        {{"Kadrel", "--to-mp4", "a.rec", "--out", "/o", "b.rec"}, Mode::kConvert, {"a.rec", "b.rec"}, "/o", std::nullopt},
        {{"Kadrel", "--to-mp4", "--", "--out"}, Mode::kConvert, {"--out"}, "", std::nullopt},
        {{"Kadrel", "--to-mp4"}, Mode::kWrong, {}, "", std::nullopt},
        {{"Kadrel", "--to-mp4", "a.rec", "--out"}, Mode::kWrong, {"a.rec"}, "", std::nullopt},
        {{"Kadrel", "--to-mp4", "--fast", "a.rec"}, Mode::kWrong, {}, "", std::nullopt},
        {{"Kadrel", "--native", "a.rec", "--to-mp4"}, Mode::kConvert, {"a.rec"}, "", std::nullopt},
        {{"Kadrel", "--verify", "a.manifest.json"}, Mode::kVerify, {}, "", std::nullopt},
        {{"Kadrel", "--verify"}, Mode::kWrong, {}, "", std::nullopt},
        {{"Kadrel", "--help"}, Mode::kHelp, {}, "", std::nullopt},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.arguments) line += a + " ";
        KadrelArguments parsed = ParseKadrelArguments(c.arguments);
        EXPECT_EQ(parsed.mode, c.mode) << line;
        EXPECT_EQ(parsed.recordings, c.recordings) << line;
        EXPECT_EQ(parsed.outputFolder, c.folder) << line;
        EXPECT_EQ(parsed.languageId, c.language) << line;
        // error is set exactly when the mode is kWrong, and empty for every accepted form
        // including --help.
        EXPECT_EQ(parsed.error.empty(), c.mode != Mode::kWrong) << line;
    }
}

// --from and --to go together, in either form, and the end comes after the start.
TEST(KadrelArguments, read_a_stretch_in_both_forms) {
    // A stretch is read in window mode too, and --to may come before --from. A lone --from, equal
    // ends, a negative start and a --to with no value are all refused.
    struct Case {
        std::vector<std::string> arguments;
        Mode mode;
        std::optional<std::pair<int64_t, int64_t>> stretch;
        std::vector<std::string> recordings;
    } cases[] = {
        {{"Kadrel", "--to-mp4", "a.rec", "--from", "1500", "--to", "4000"}, Mode::kConvert, {{1500, 4000}}, {"a.rec"}},
        {{"Kadrel", "--to-mp4", "--to", "4000", "--from", "0", "a.rec"}, Mode::kConvert, {{0, 4000}}, {"a.rec"}},
        {{"Kadrel", "2052", "/v/a.rec", "--from", "1500", "--to", "4000"}, Mode::kWindow, {{1500, 4000}}, {"/v/a.rec"}},
        {{"Kadrel", "2052", "/v/a.rec"}, Mode::kWindow, std::nullopt, {"/v/a.rec"}},
        {{"Kadrel", "--to-mp4", "a.rec", "--from", "1500"}, Mode::kWrong, std::nullopt, {"a.rec"}},
        {{"Kadrel", "--to-mp4", "a.rec", "--from", "4000", "--to", "4000"}, Mode::kWrong, std::nullopt, {"a.rec"}},
        {{"Kadrel", "--to-mp4", "a.rec", "--from", "-5", "--to", "4000"}, Mode::kWrong, std::nullopt, {"a.rec"}},
        {{"Kadrel", "1031", "a.rec", "--to"}, Mode::kWrong, std::nullopt, {"a.rec"}},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& a : c.arguments) line += a + " ";
        KadrelArguments parsed = ParseKadrelArguments(c.arguments);
        EXPECT_EQ(parsed.mode, c.mode) << line;
        EXPECT_EQ(parsed.recordings, c.recordings) << line;
        // ASSERT ends the test before stretch is dereferenced below when it is absent.
        ASSERT_EQ(parsed.stretch.has_value(), c.stretch.has_value()) << line;
        if (c.stretch) {
            EXPECT_EQ(parsed.stretch->fromMs, c.stretch->first) << line;
            EXPECT_EQ(parsed.stretch->toMs, c.stretch->second) << line;
        }
    }
}

// Built by string literal concatenation, so TELVANE_BINARY_DIR has to expand to a string literal.
std::string Kadrel() { return TELVANE_BINARY_DIR "/bin/Kadrel"; }

// Reads a whole file into a string. A file that cannot be opened gives an empty string.
std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The program with no display to open, as a script on a server runs it.
int RunWithoutDisplay(std::vector<std::string> arguments, const std::string& log) {
    // Unsetting the display variables leaves Kadrel no window to open, so it has to work from the
    // command line alone.
    std::vector<std::string> argv = {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", Kadrel()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return fixtures::RunProgram(argv, log);
}

class KadrelProgramTest : public ::testing::Test {
protected:
    // The 0.6 s clip is made on first use and shared by every recording of the test.
    std::string Recording(const std::string& name) {
        if (m_clip.empty()) {
            fixtures::ClipOptions clip;
            clip.seconds = 0.6;
            m_clip = fixtures::MakeClip(m_dir, "clip", clip);
        }
        return fixtures::MakeRecording(m_dir, m_clip, name);
    }

    fixtures::TempDir m_dir;
    std::string m_clip;
};

TEST_F(KadrelProgramTest, converts_every_recording_into_the_output_folder_and_exits_0) {
    std::string first = Recording("first.rec"), second = Recording("second.rec");
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    // Two levels below m_dir, so the program has to create the parent folder as well.
    const std::string out = m_dir.File("new/out");  // made by the program
    const std::string log = m_dir.File("run.log");
    EXPECT_EQ(RunWithoutDisplay({"--to-mp4", first, second, "--out", out}, log), kExitConverted) << ReadText(log);
    EXPECT_TRUE(fs::exists(out + "/first.mp4"));
    EXPECT_TRUE(fs::exists(out + "/second.mp4"));
    const std::string text = ReadText(log);
    // Each recording is reported with its place in the batch and its output path, and a count
    // closes the run.
    EXPECT_NE(text.find("[1/2] first.rec -> " + out + "/first.mp4"), std::string::npos) << text;
    EXPECT_NE(text.find("2 of 2 converted"), std::string::npos) << text;
}

TEST_F(KadrelProgramTest, one_failure_makes_the_exit_status_1_and_the_others_still_convert) {
    std::string good = Recording("good.rec");
    ASSERT_FALSE(good.empty());
    const std::string bad = m_dir.File("bad.rec");
    // Four bytes that are not a recording. It is listed first so the good recording must still be
    // converted after the failure.
    ASSERT_TRUE(fixtures::WriteBytes(bad, {'n', 'o', 'p', 'e'}));
    const std::string log = m_dir.File("run.log");
    EXPECT_EQ(RunWithoutDisplay({"--to-mp4", bad, good}, log), kExitSomeFailed);
    // Without --out each MP4 goes beside its recording, here in m_dir.
    EXPECT_TRUE(fs::exists(m_dir.File("good.mp4")));
    EXPECT_FALSE(fs::exists(m_dir.File("bad.mp4")));
    const std::string text = ReadText(log);
    EXPECT_NE(text.find("[1/2] bad.rec: not a recording"), std::string::npos) << text;
    EXPECT_NE(text.find("1 of 2 converted"), std::string::npos) << text;
}

TEST_F(KadrelProgramTest, converts_just_the_stretch_given) {
    std::string recording = Recording("cut.rec");
    ASSERT_FALSE(recording.empty());
    const std::string log = m_dir.File("run.log");
    EXPECT_EQ(RunWithoutDisplay({"--to-mp4", recording, "--from", "0", "--to", "400"}, log), kExitConverted)
        << ReadText(log);
    // The name carries the stretch in whole seconds as H-MM-SS, so 0 to 400 ms gives 0-00-00 for
    // both ends.
    EXPECT_TRUE(fs::exists(m_dir.File("cut_0-00-00_0-00-00.mp4"))) << ReadText(log);
}

TEST_F(KadrelProgramTest, a_wrong_command_line_exits_2_with_the_usage) {
    // A missing recording, an --out with no folder, and the unknown option -q. Each must exit
    // kExitUsage and print the usage.
    const std::vector<std::vector<std::string>> wrong = {{"--to-mp4"}, {"--to-mp4", "x.rec", "--out"}, {"--to-mp4", "-q", "x.rec"}};
    for (const auto& arguments : wrong) {
        const std::string log = m_dir.File("usage.log");
        EXPECT_EQ(RunWithoutDisplay(arguments, log), kExitUsage);
        EXPECT_NE(ReadText(log).find("usage: Kadrel"), std::string::npos);
    }
}

// --verify after an export, and after each way its files can stop matching the manifest: a
// changed byte, a shortened file, a missing one. A source out of reach is said to be, and is no
// failure.
TEST_F(KadrelProgramTest, verify_passes_on_a_fresh_export_and_names_what_no_longer_matches) {
    const std::string source = Recording("cam.rec");
    ASSERT_FALSE(source.empty());
    const std::string out = m_dir.File("out");
    const std::string log = m_dir.File("run.log");
    // Exports 100 to 500 ms natively and as MP4 in one run, which gives one manifest listing both
    // files and the source.
    ASSERT_EQ(RunWithoutDisplay({"--native", source, "--to-mp4", "--from", "100", "--to", "500", "--out", out}, log),
              kExitConverted)
        << ReadText(log);
    const std::string native = "cam_0-00-00_0-00-00.rec", mp4 = "cam_0-00-00_0-00-00.mp4";
    const std::string manifest = out + "/cam_0-00-00_0-00-00.manifest.json";
    ASSERT_TRUE(fs::exists(manifest)) << ReadText(log);
    // The exported bytes are kept so every spoil can start again from them.
    const std::vector<uint8_t> nativeBytes = fixtures::ReadBytes(out + "/" + native);
    const std::vector<uint8_t> mp4Bytes = fixtures::ReadBytes(out + "/" + mp4);

    struct Spoil {
        const char* what;
        std::function<void()> spoil;
        int status;
        std::string line;  // expected in the output
    };
    // The fresh case expects the native file, the MP4 and the source to each be reported OK, in
    // that order on consecutive lines.
    const Spoil spoils[] = {
        {"fresh", [] {}, kExitConverted, native + ": OK\n" + mp4 + ": OK\nsource " + source + ": OK\n"},
        {"one byte changed",
         [&] {
             std::vector<uint8_t> changed = nativeBytes;
             // Flipping one bit in the middle keeps the size, so only the SHA-256 can show the
             // change.
             changed[changed.size() / 2] ^= 0x01;
             fixtures::WriteBytes(out + "/" + native, changed);
         },
         kExitSomeFailed, native + ": differs: SHA-256"},
        {"cut short", [&] { fixtures::WriteBytes(out + "/" + mp4, {mp4Bytes.begin(), mp4Bytes.end() - 1}); },
         kExitSomeFailed, mp4 + ": differs: size " + std::to_string(mp4Bytes.size() - 1)},
        {"deleted", [&] { fs::remove(out + "/" + native); }, kExitSomeFailed, native + ": missing"},
        {"source moved", [&] { fs::rename(source, source + ".away"); }, kExitConverted,
         "source " + source + ": out of reach, not checked"},
    };
    // A file cut short is reported by its new size. A moved source leaves the exit status at
    // kExitConverted.
    for (const Spoil& s : spoils) {
        SCOPED_TRACE(s.what);
        // Restores both exported files and moves the source back before each spoil, so every case
        // differs from the fresh export in one way only.
        fixtures::WriteBytes(out + "/" + native, nativeBytes);
        fixtures::WriteBytes(out + "/" + mp4, mp4Bytes);
        if (fs::exists(source + ".away")) fs::rename(source + ".away", source);
        s.spoil();
        const std::string verifyLog = m_dir.File("verify.log");
        EXPECT_EQ(RunWithoutDisplay({"--verify", manifest}, verifyLog), s.status) << ReadText(verifyLog);
        EXPECT_NE(ReadText(verifyLog).find(s.line), std::string::npos) << ReadText(verifyLog);
    }
}

// A folder that cannot be made, and a disk that takes only a few kilobytes (a file size limit
// stands in for a full disk): exit status 1, a reason, and neither an export nor a manifest.
TEST_F(KadrelProgramTest, an_export_the_disk_does_not_take_exits_1_and_leaves_nothing) {
    const std::string source = Recording("big.rec");
    ASSERT_FALSE(source.empty());
    // A regular file, so a folder inside it cannot be created.
    const std::string blocker = m_dir.File("a-file");
    ASSERT_TRUE(fixtures::WriteBytes(blocker, {1}));
    const std::string log = m_dir.File("run.log");
    EXPECT_EQ(RunWithoutDisplay({"--native", source, "--out", blocker + "/inside"}, log), kExitSomeFailed);
    EXPECT_NE(ReadText(log).find("cannot be made"), std::string::npos) << ReadText(log);

    for (const char* format : {"--native", "--to-mp4"}) {
        SCOPED_TRACE(format);
        // Each format gets its own empty folder, so the emptiness check below covers that run
        // alone.
        const std::string out = m_dir.File(std::string("full") + format);
        fs::create_directories(out);
        // ulimit -f 8 limits each file this shell and its children write to 8 blocks of 1024
        // bytes. exec replaces bash with env, so the exit status is Kadrel's. "$0" is Kadrel's
        // path, the first argument after the command, and "$@" is the rest.
        const std::string command = "ulimit -f 8; exec env -u DISPLAY -u WAYLAND_DISPLAY \"$0\" \"$@\"";
        EXPECT_EQ(fixtures::RunProgram({"bash", "-c", command, Kadrel(), format, source, "--out", out}, log),
                  kExitSomeFailed);
        EXPECT_NE(ReadText(log).find("cannot be written"), std::string::npos) << ReadText(log);
        // Nothing may be left behind: neither a partial export nor a manifest.
        EXPECT_TRUE(fs::is_empty(out)) << ReadText(log);
    }
}

}  // namespace
