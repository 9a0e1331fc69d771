// The camera grid in the main panel: a camera's files with an hour between them play on without
// waiting out the hour, and a grid played to its end plays again, as a single file does.

#include <gtest/gtest.h>

#include "panels/command_ids.h"
#include "tests/main_panel/main_panel_test_support.h"
#include "tests/support/fixtures.h"

using namespace main_panel_test;

namespace {

constexpr uint64_t kFirstStartMs = 1'765'360'800'000;  // 2025-12-10 10:00:00 UTC
// Far beyond any deadline here: a gap played out would never end in time.
constexpr uint64_t kGapMs = 3'600'000;

class CameraGrid : public ::testing::Test {
protected:
    void SetUp() override {
        fixtures::ClipOptions options;
        options.seconds = 2.0;
        m_clip = fixtures::MakeClip(m_dir, "clip", options);
        ASSERT_FALSE(m_clip.empty());
    }

    // A two-second recording whose clock starts startMs after the first.
    QString Recording(const std::string& name, uint64_t startMs) {
        fixtures::RecordingOptions recording;
        recording.startMs = kFirstStartMs + startMs;
        const std::string path = fixtures::MakeRecording(m_dir, m_clip, name, recording);
        EXPECT_FALSE(path.empty()) << name;
        return QString::fromStdString(path);
    }

    fixtures::TempDir m_dir;
    std::string m_clip;
};

// Two hourly files of one camera: one tile, which shows the second file two seconds after the
// first, not an hour.
TEST_F(CameraGrid, a_gap_between_a_cameras_files_is_passed_over_at_once) {
    const QString first = Recording("ch01_20251210100000.rec", 0);
    const QString second = Recording("ch01_20251210110002.rec", 2'000 + kGapMs);
    TestPanel panel;
    panel.PlayFiles({first, second}, CMainDlg::kSourceOpenButton);
    ASSERT_TRUE(PumpUntil([&] { return panel.GridFiles() == QStringList{first}; })) << "one tile, the first file";
    EXPECT_TRUE(PumpUntil([&] { return panel.GridFiles() == QStringList{second}; }, 20'000))
        << "the second file at once after the first";
}

// Played to its end, the grid goes; Play brings it back from the start, with every camera.
TEST_F(CameraGrid, a_grid_played_to_its_end_plays_again) {
    const QStringList files{Recording("front.rec", 0), Recording("back.rec", 500)};
    TestPanel panel;
    panel.PlayFiles(files, CMainDlg::kSourceOpenButton);
    ASSERT_TRUE(PumpUntil([&] { return panel.GridFiles() == files; }));
    ASSERT_TRUE(PumpUntil([&] { return panel.GridFiles().isEmpty(); }, 20'000)) << "the grid's end";
    panel.Command(ID_PLAY_PAUSE);
    EXPECT_TRUE(PumpUntil([&] { return panel.GridFiles() == files; })) << "Play opens the grid again";
    EXPECT_TRUE(PumpUntil([&] { return panel.GridFiles().isEmpty(); }, 20'000)) << "and it plays to its end";
}

}  // namespace
