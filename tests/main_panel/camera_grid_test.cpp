// The camera grid in the main panel: a camera's files with an hour between them play on without
// waiting out the hour, a grid played to its end plays again, as a single file does, and the review
// tools (clock, marks, export, snapshots) work on the grid's line as on one file.

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/clock_export_request.h"
#include "panels/command_ids.h"
#include "shell/activity_strip.h"
#include "shell/clock_view.h"
#include "tests/main_panel/main_panel_test_support.h"
#include "tests/support/fixtures.h"
#include "tests/support/zone_scope.h"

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

    // A two-second recording (or one of the clip given) whose clock starts startMs after the first.
    QString Recording(const std::string& name, uint64_t startMs, const std::string& clip = {}) {
        fixtures::RecordingOptions recording;
        recording.startMs = kFirstStartMs + startMs;
        const std::string path = fixtures::MakeRecording(m_dir, clip.empty() ? m_clip : clip, name, recording);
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

// Two cameras whose recorders started a second and a half apart: the clock shows the recorded time,
// B and E mark on the grid's line and the strip shows them, and the export hands both files to the
// converter with the marked stretch as recorded times; S and Ctrl+S take the selected camera's
// picture and every camera's.
TEST_F(CameraGrid, the_review_tools_work_on_the_grids_line) {
    const fixtures::ZoneScope zone("UTC0");
    fixtures::ClipOptions options;
    options.seconds = 8.0;
    const std::string clip = fixtures::MakeClip(m_dir, "long", options);
    ASSERT_FALSE(clip.empty());
    const QStringList files{Recording("ch01_20251210100000.rec", 0, clip),
                            Recording("ch02_20251210100001.rec", 1'500, clip)};
    fixtures::TempDir tools;
    std::filesystem::copy_file(std::string(TELVANE_BINARY_DIR) + "/bin/argv_recorder", tools.File("Kadrel"));
    TestPanel panel;
    panel.PlayFiles(files, CMainDlg::kSourceOpenButton);
    ASSERT_TRUE(PumpUntil([&] { return panel.GridFiles() == files; }));
    ASSERT_TRUE(PumpUntil([&] { return panel.ShownPlayback().GetPosition() >= 1'000; }, 10'000));
    EXPECT_TRUE(PumpUntil([&] { return panel.ClockView()->LabelText().startsWith("2025-12-10 10:00:0"); }))
        << panel.ClockView()->LabelText().toStdString();

    panel.SetClipMark(0);
    ASSERT_TRUE(panel.Marks().startMs.has_value());
    const int64_t startMs = *panel.Marks().startMs;
    panel.SeekBy(3'000);
    ASSERT_TRUE(PumpUntil([&] { return panel.ShownPlayback().GetPosition() >= startMs + 2'500; }, 10'000));
    panel.SetClipMark(1);
    ASSERT_TRUE(panel.Marks().endMs.has_value());
    const int64_t endMs = *panel.Marks().endMs;
    EXPECT_EQ(panel.m_pActivityStrip->Marks().startMs, startMs);
    EXPECT_EQ(panel.m_pActivityStrip->Marks().endMs, endMs);

    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(tools.Path())));
    panel.ExportClip();
    const bool started = PumpUntil([&] { return std::filesystem::exists(tools.File("argv.txt")); }, 10'000);
    QDir::setCurrent(previous);
    ASSERT_TRUE(started);
    std::ifstream in(tools.File("argv.txt"));
    std::vector<std::string> argv;
    for (std::string line; std::getline(in, line);) argv.push_back(line);
    const auto clockAt = [](int64_t lineMs) { return ClockArgument(int64_t(kFirstStartMs) + lineMs); };
    const std::vector<std::string> tail(argv.begin() + std::min<size_t>(1, argv.size()), argv.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"--to-mp4", "--from-clock", clockAt(startMs), "--to-clock",
                                              clockAt(endMs), "--", QFileInfo(files[0]).absoluteFilePath().toStdString(),
                                              QFileInfo(files[1]).absoluteFilePath().toStdString()}));

    panel.Command(ID_SNAPSHOT_TILES);
    panel.Command(ID_SNAPSHOT_TILES_CLOCK);
    size_t snapshots = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path())) snapshots += entry.path().extension() == ".jpg";
    EXPECT_EQ(snapshots, 4u) << "one for each camera, plain and with the time";
}

}  // namespace
