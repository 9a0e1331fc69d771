// What a language switch hands on to the instance it starts: every open file as an absolute path
// in place of the file arguments as given, and the marked clip through the environment.

#include <gtest/gtest.h>

#include "shell/restart_hand_on.h"
#include "tests/main_panel/main_panel_test_support.h"
#include "tests/support/fixtures.h"

using namespace main_panel_test;

namespace {

// RestartArguments is given the full argument list (own), the file arguments as given, those same
// files made absolute, and the files open now. The cases show how the result is built. With
// nothing open, each given file is swapped for its absolute path where it stood. With files open,
// the open list takes the place of the given files. When no file was given, the open files go
// after the other arguments.
TEST(RestartHandOn, the_new_instance_gets_every_open_file_as_an_absolute_path) {
    const QStringList given{"a.rec", "sub/b.rec"};
    const QStringList absolute{"/home/u/a.rec", "/home/u/sub/b.rec"};
    // One row: what is passed to RestartArguments and what it must return, with a label for the
    // failure message.
    struct Case {
        const char* what;
        QStringList own;
        QStringList given;
        QStringList absolute;
        QStringList open;
        QStringList expected;
    };
    // In the third row, the two given files are replaced by the single open file. In the fourth,
    // one given file gives way to two open files, so the count of file arguments can change.
    const Case cases[] = {
        {"a grid opened by relative names", given, given, absolute, absolute, absolute},
        {"the toolkit's options stay where they were", {"-style", "fusion", "a.rec", "sub/b.rec", "-reverse"}, given,
         absolute, absolute, {"-style", "fusion", "/home/u/a.rec", "/home/u/sub/b.rec", "-reverse"}},
        {"another file opened since", given, given, absolute, {"/media/c.rec"}, {"/media/c.rec"}},
        {"a grid opened since from one file", {"a.rec"}, {"a.rec"}, {"/home/u/a.rec"},
         {"/media/c1.rec", "/media/c2.rec"}, {"/media/c1.rec", "/media/c2.rec"}},
        {"nothing open: the files given, absolute", given, given, absolute, {}, absolute},
        {"no file given, one open", {"-style", "fusion"}, {}, {}, {"/media/c.rec"}, {"-style", "fusion", "/media/c.rec"}},
        {"nothing given, nothing open", {}, {}, {}, {}, {}},
    };
    // The label is streamed into the failure so a broken row can be told from the others.
    for (const Case& c : cases)
        EXPECT_EQ(RestartArguments(c.own, c.given, c.absolute, c.open), c.expected) << c.what;
}

// Marks are written as "start,end" in milliseconds, with a missing side left empty and both
// missing giving an empty text. Each row is formatted, then parsed back to the same optionals.
TEST(RestartHandOn, the_clip_marks_go_through_the_environment_and_back) {
    struct Case {
        std::optional<int64_t> start, end;
        QString text;
    } cases[] = {
        {1'500, 9'000, "1500,9000"},
        {1'500, std::nullopt, "1500,"},
        {std::nullopt, 9'000, ",9000"},
        {std::nullopt, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        const ClipMarks marks{c.start, c.end};
        EXPECT_EQ(FormatClipMarks(marks), c.text);
        const ClipMarks back = ParseClipMarks(c.text);
        EXPECT_EQ(back.startMs, c.start) << c.text.toStdString();
        EXPECT_EQ(back.endMs, c.end) << c.text.toStdString();
    }
    // Text that is not two non-negative whole numbers joined by one comma gives no mark at all.
    // That covers a lone number, letters, three fields, a negative number and a decimal.
    for (const char* foreign : {"1500", "a,b", "1500,9000,3", "-5,9000", "1.5,9"})
        EXPECT_FALSE(ParseClipMarks(QString::fromLatin1(foreign)).Any()) << foreign;
    // With start 9000 after end 1500, at most one side survives the parse.
    const ClipMarks crossed = ParseClipMarks(QStringLiteral("9000,1500"));
    EXPECT_FALSE(crossed.startMs && crossed.endMs) << "marks from outside never cross";
}

// The panel's side: what it hands on (every file of every camera, and the grid's moment), and
// what it takes from a restart (the grid's moment, the single file's marks).
class RestartPanel : public ::testing::Test {
protected:
    // Every recording in this fixture is cut from one 6-second clip. The ASSERT ends the test at
    // once if the fixture could not make it.
    void SetUp() override {
        fixtures::ClipOptions options;
        options.seconds = 6.0;
        m_clip = fixtures::MakeClip(m_dir, "clip", options);
        ASSERT_FALSE(m_clip.empty());
    }
    // startMs is an offset added to one fixed base, so files at 0 and 6000 follow each other
    // exactly, matching the 6-second clip.
    QString Recording(const std::string& name, uint64_t startMs) {
        fixtures::RecordingOptions recording;
        recording.startMs = 1'765'360'800'000 + startMs;
        const std::string path = fixtures::MakeRecording(m_dir, m_clip, name, recording);
        EXPECT_FALSE(path.empty()) << name;
        return QString::fromStdString(path);
    }

    fixtures::TempDir m_dir;
    std::string m_clip;
};

// Three files make two grid tiles: camera 1 spans two consecutive files and camera 2 has one.
// GetOpenFiles must list all three in the order given, with the position at or past the 4000 ms
// handed in.
TEST_F(RestartPanel, a_grid_starts_at_the_moment_handed_on_and_hands_on_every_file_of_every_camera) {
    // Camera 1 in two files, one after the other; camera 2 in one.
    const QStringList files{Recording("ch01_20251210100000.rec", 0), Recording("ch01_20251210100006.rec", 6'000),
                            Recording("ch02_20251210100000.rec", 0)};
    TestPanel panel;
    panel.PlayFiles(files, CMainDlg::kSourceDropped, 4'000);
    ASSERT_TRUE(PumpUntil([&] { return panel.GridFiles().size() == 2; })) << "two cameras";
    QStringList open;
    int64_t positionMs = 0;
    // Polled because the position is reached only once playback has run.
    EXPECT_TRUE(PumpUntil([&] { return panel.GetOpenFiles(open, positionMs) && positionMs >= 4'000; }))
        << "at the moment handed on, not from the start: " << positionMs;
    EXPECT_EQ(open, files);
}

// PlayStartFile applies the marks it is given (1000 to 3000) once the player runs, and
// GetOpenFiles lists just that file. A later drop of another file clears the marks, because they
// belong to the start file only.
TEST_F(RestartPanel, the_start_file_opens_with_the_marks_handed_on) {
    const QString file = Recording("camera.rec", 0);
    TestPanel panel;
    panel.PlayStartFile(file, 0, ClipMarks{1'000, 3'000});
    ASSERT_TRUE(PumpUntil([&] { return panel.m_pPlayer && panel.m_pPlayer->IsPlaying(); }));
    EXPECT_EQ(panel.Marks().startMs, 1'000);
    EXPECT_EQ(panel.Marks().endMs, 3'000);
    QStringList open;
    int64_t positionMs = 0;
    ASSERT_TRUE(panel.GetOpenFiles(open, positionMs));
    EXPECT_EQ(open, QStringList{file});
    panel.Drop(Recording("other.rec", 0));
    EXPECT_TRUE(PumpUntil([&] { return !panel.Marks().Any(); })) << "the next file dropped has none";
}

}  // namespace
