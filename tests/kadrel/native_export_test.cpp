// Native exports read back by the test's own frame reader, not the player's: the source's header
// and frames, byte for byte, from the key picture at or before the start to the end mark; and the
// ways an export ends short: a folder that takes nothing, a source that goes while it is copied.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "engine/convert/native_export.h"
#include "tests/kadrel/mp4_report.h"
#include "tests/support/fixtures.h"

using namespace record_format;
namespace fs = std::filesystem;

namespace {

constexpr int64_t kWholeFile = -1;

// The frames a native export of [fromMs, toMs] must hold, chosen from the source's own frames:
// positions count from the earliest frame, which need not be the first in the file.
std::vector<fixtures::RawFrame> ExpectedFrames(const std::vector<fixtures::RawFrame>& frames, int64_t fromMs,
                                               int64_t toMs) {
    uint64_t originMs = frames.front().timeMs;
    for (const fixtures::RawFrame& frame : frames) originMs = std::min(originMs, frame.timeMs);
    const auto positionOf = [&](const fixtures::RawFrame& frame) { return int64_t(frame.timeMs - originMs); };
    size_t start = frames.size();
    for (size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].kind != kKindVideoKey) continue;
        if (start == frames.size() || positionOf(frames[i]) <= fromMs) start = i;
        if (positionOf(frames[i]) > fromMs) break;
    }
    std::vector<fixtures::RawFrame> expected;
    for (size_t i = start; i < frames.size(); ++i) {
        const bool picture = frames[i].kind != kKindAudio;
        if (toMs != kWholeFile && positionOf(frames[i]) > toMs) {
            if (picture) break;
            continue;
        }
        expected.push_back(frames[i]);
    }
    return expected;
}

std::string ShaOf(const std::string& path) {
    const std::string log = path + ".sha";
    if (fixtures::RunProgram({"sha256sum", path}, log) != 0) return {};
    std::ifstream in(log);
    std::string sha;
    in >> sha;
    return sha;
}


class NativeExportTest : public ::testing::Test {
protected:
    std::string Recording(const std::string& name, const std::string& audio) {
        if (m_clip.empty()) {
            fixtures::ClipOptions clip;
            clip.seconds = 1.6;
            clip.keyFrameInterval = 10;
            m_clip = fixtures::MakeClip(m_dir, "clip", clip);
        }
        fixtures::RecordingOptions options;
        options.audio = audio;
        options.keyFrameInterval = 10;
        return fixtures::MakeRecording(m_dir, m_clip, name, options);
    }

    std::string Subfolder(const std::string& name) {
        const std::string path = m_dir.File(name);
        fs::create_directories(path);
        return path;
    }

    fixtures::TempDir m_dir;
    std::string m_clip;
};

TEST_F(NativeExportTest, holds_the_sources_frames_from_the_key_picture_at_or_before_the_start_to_the_end_mark) {
    struct Case {
        const char* audio;
        int64_t fromMs, toMs;  // kWholeFile: no stretch
    };
    const Case cases[] = {
        {"mulaw", 500, 900},  // starts at the key picture at 400 ms
        {"aac", 400, 1000},   // a key picture right at the start, and at the end mark
        {"mulaw", 0, 130},    // the first picture on
        {"aac", 1300, 9000},  // an end beyond the file's
        {"alaw", kWholeFile, kWholeFile},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.audio) + "-" + std::to_string(c.fromMs);
        SCOPED_TRACE(name);
        const std::string source = Recording(name + ".rec", c.audio);
        ASSERT_FALSE(source.empty());
        std::optional<ConvertStretch> stretch;
        if (c.fromMs != kWholeFile) stretch = ConvertStretch{c.fromMs, c.toMs};
        const NativeExportResult exported = CNativeExporter().Export(source, Subfolder(name), stretch);
        ASSERT_EQ(exported.result.status, ConvertStatus::kOk) << exported.result.detail;
        EXPECT_EQ(exported.result.outputPath, NativePathFor(source, m_dir.File(name), stretch));

        FileHeader sourceHeader, exportHeader;
        const std::vector<uint8_t> sourceBytes = fixtures::ReadBytes(source);
        const std::vector<uint8_t> exportBytes = fixtures::ReadBytes(exported.result.outputPath);
        const auto sourceFrames = fixtures::DecodeRecording(sourceBytes, &sourceHeader);
        const auto frames = fixtures::DecodeRecording(exportBytes, &exportHeader);
        ASSERT_GE(exportBytes.size(), kFileHeaderSize);
        EXPECT_TRUE(std::equal(sourceBytes.begin(), sourceBytes.begin() + kFileHeaderSize, exportBytes.begin()));
        const auto expected = ExpectedFrames(sourceFrames, c.fromMs, c.toMs);
        ASSERT_EQ(frames.size(), expected.size());
        int pictures = 0, sound = 0;
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].kind, expected[i].kind) << "frame " << i;
            EXPECT_EQ(frames[i].timeMs, expected[i].timeMs) << "frame " << i;
            EXPECT_EQ(frames[i].payload, expected[i].payload) << "frame " << i;
            (frames[i].kind == kKindAudio ? sound : pictures)++;
        }
        // Nothing but those frames: the bytes are the header and the frames again.
        EXPECT_EQ(fixtures::EncodeRecording(exportHeader, frames), exportBytes);
        EXPECT_EQ(exported.facts.pictures, pictures);
        EXPECT_EQ(exported.facts.soundFrames, sound);
        EXPECT_EQ(exported.digest.size, exportBytes.size());
        EXPECT_EQ(exported.digest.sha256, ShaOf(exported.result.outputPath));
    }
}

TEST_F(NativeExportTest, the_player_plays_an_export_with_every_picture_in_it) {
    const std::string source = Recording("play.rec", "mulaw");
    ASSERT_FALSE(source.empty());
    const NativeExportResult exported = CNativeExporter().Export(source, Subfolder("play"), ConvertStretch{500, 1100});
    ASSERT_EQ(exported.result.status, ConvertStatus::kOk) << exported.result.detail;
    EXPECT_EQ(mp4_report::PicturesPlayed(exported.result.outputPath), exported.facts.pictures);
}

// A container file is copied, stream by stream, into a file of its own kind, with the sound an MP4
// could not hold.
TEST_F(NativeExportTest, a_container_becomes_a_file_of_its_own_kind) {
    struct Case {
        const char* container;
        const char* video;
        const char* audio;
        std::vector<uint8_t> magic;
    };
    const Case cases[] = {
        {"mkv", "libx264", "pcm_s16le", {0x1A, 0x45, 0xDF, 0xA3}},
        {"avi", "mjpeg", "pcm_mulaw", {'R', 'I', 'F', 'F'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.container);
        fixtures::ClipOptions options;
        options.container = c.container;
        options.videoEncoder = c.video;
        options.audioEncoder = c.audio;
        const std::string source = fixtures::MakeClip(m_dir, std::string("clip-") + c.container, options);
        ASSERT_FALSE(source.empty());
        const NativeExportResult exported = CNativeExporter().Export(source, "", ConvertStretch{400, 1500});
        ASSERT_EQ(exported.result.status, ConvertStatus::kOk) << exported.result.detail;
        EXPECT_EQ(fs::path(exported.result.outputPath).extension(), std::string(".") + c.container);
        const std::vector<uint8_t> bytes = fixtures::ReadBytes(exported.result.outputPath);
        ASSERT_GE(bytes.size(), c.magic.size());
        EXPECT_TRUE(std::equal(c.magic.begin(), c.magic.end(), bytes.begin()));
        EXPECT_EQ(exported.digest.sha256, ShaOf(exported.result.outputPath));
        const mp4_report::Report report = mp4_report::Probe(exported.result.outputPath);
        ASSERT_NE(report.Find("audio"), nullptr);
        EXPECT_EQ(report.Find("audio")->codec, c.audio);
        EXPECT_TRUE(mp4_report::DecodesCleanly(exported.result.outputPath));
    }
}

// A folder that cannot be written, and a source deleted or cut short while it is copied: the
// export fails, saying why, and leaves nothing in the folder.
TEST_F(NativeExportTest, an_export_that_cannot_complete_leaves_nothing_under_any_name) {
    const std::string source = Recording("going.rec", "aac");
    ASSERT_FALSE(source.empty());
    const std::string blocker = m_dir.File("a-file");
    ASSERT_TRUE(fixtures::WriteBytes(blocker, {1}));
    const NativeExportResult unwritable = CNativeExporter().Export(source, blocker + "/inside", std::nullopt);
    EXPECT_EQ(unwritable.result.status, ConvertStatus::kCannotWrite);
    EXPECT_FALSE(unwritable.result.detail.empty());

    using Harm = std::function<void(const std::string& path)>;
    const std::pair<const char*, Harm> harms[] = {
        {"deleted", [](const std::string& path) { ::unlink(path.c_str()); }},
        {"cut short", [](const std::string& path) { (void)::truncate(path.c_str(), 3000); }},
    };
    for (const auto& [what, harm] : harms) {
        SCOPED_TRACE(what);
        const std::string copy = m_dir.File(std::string("source-") + what + ".rec");
        fs::copy_file(source, copy);
        const std::string folder = Subfolder(std::string("out-") + what);
        bool harmed = false;
        const NativeExportResult result = CNativeExporter().Export(copy, folder, std::nullopt, [&](double fraction) {
            if (fraction < 0.3 || harmed) return;
            harm(copy);
            harmed = true;
        });
        EXPECT_TRUE(harmed);
        EXPECT_EQ(result.result.status, ConvertStatus::kCannotRead);
        EXPECT_NE(result.result.detail.find("source"), std::string::npos) << result.result.detail;
        EXPECT_TRUE(result.result.outputPath.empty());
        EXPECT_TRUE(mp4_report::FilesIn(folder).empty());
    }
}

}  // namespace
