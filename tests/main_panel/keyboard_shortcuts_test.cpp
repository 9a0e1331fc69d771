// The player's keys drive the main panel the way its buttons do, from whichever pane gets the key
// and from the full-screen video pane, and leave it alone while a menu or another modal window has
// the keyboard.

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "engine/audio/master_volume.h"
#include "panels/command_ids.h"
#include "shell/activity_strip.h"
#include "shell/key_shortcuts.h"
#include "shell/main_dlg_rules.h"
#include "tests/main_panel/main_panel_test_support.h"
#include "tests/support/fixtures.h"

using namespace main_panel_test;

namespace {

// Sends the key press synchronously with empty text, so it passes through any event filter before
// reaching the receiver. It then gives the event loop 30 ms so work the key posted has run before
// the caller checks any state.
void Press(QWidget& receiver, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
           bool autoRepeat = false) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
    QCoreApplication::sendEvent(&receiver, &press);
    PumpFor(30);
}

// Counts only direct entries whose extension is exactly ".jpg", adding each comparison's bool as 0
// or 1; files in subfolders are not counted.
size_t JpegCount(const std::string& folder) {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) count += entry.path().extension() == ".jpg";
    return count;
}

// One SteppedVolume case: a starting volume, a signed number of steps, and the expected result.
struct VolumeCase {
    uint32_t volume;
    int steps;
    uint32_t stepped;
};

struct SeekCase {
    int64_t positionMs;
    int64_t durationMs;
    int64_t deltaMs;
    int64_t targetMs;
};

// The cases show a step of 4096, clamped to 0..65535. For example, 65000 + 4096 = 69096 becomes
// 65535, and 4000 - 4096 becomes 0 rather than wrapping around as an unsigned value.
TEST(KeyRules, VolumeStepsStayWithinTheRange) {
    const VolumeCase cases[] = {
        {0, 1, 4096}, {30000, -2, 30000 - 8192}, {65000, 1, 65535}, {65535, 1, 65535}, {4000, -1, 0}, {0, -1, 0},
    };
    for (const VolumeCase& c : cases)
        EXPECT_EQ(main_panel::SteppedVolume(c.volume, c.steps), c.stepped) << c.volume << " " << c.steps;
}

// The target is position + delta, kept within 0 and the duration. For example, 55000 + 10000 =
// 65000 becomes 60000, and 4000 - 10000 becomes 0.
TEST(KeyRules, RelativeSeekStaysWithinTheFile) {
    const SeekCase cases[] = {
        {20000, 60000, 10000, 30000},
        {20000, 60000, -10000, 10000},
        {4000, 60000, -10000, 0},
        {55000, 60000, 10000, 60000},
        // An unknown duration bounds nothing: a forward key must not jump back to the start.
        {4000, 0, 10000, 14000},
    };
    for (const SeekCase& c : cases)
        EXPECT_EQ(main_panel::RelativeSeekTarget(c.positionMs, c.durationMs, c.deltaMs), c.targetMs)
            << c.positionMs << " of " << c.durationMs << " by " << c.deltaMs;
}

// One lookup. When found is false, FindKeyShortcut must return null, and action and argument are
// left unchecked.
struct LookupCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool autoRepeat;
    KeyAction action;  // meaningful when found
    int argument;
    bool found;
};

// The table holds these rules. Auto-repeat is refused for Space, Shift+] and E, but taken for the
// arrows and Ctrl+Left. SeekBy carries milliseconds and StepVolume carries ±1 steps. ClipMark
// carries 0 for the start and 1 for the end. Alt, Ctrl+M, Ctrl+B and Esc find nothing, so those
// keys are left to whatever else handles them.
TEST(KeyRules, KeysAreFoundWithTheirModifiersAndRepeats) {
    const LookupCase cases[] = {
        {"space", Qt::Key_Space, Qt::NoModifier, false, KeyAction::Command, ID_PLAY_PAUSE, true},
        {"held space", Qt::Key_Space, Qt::NoModifier, true, KeyAction::Command, 0, false},
        {"Alt+Space is the system menu's", Qt::Key_Space, Qt::AltModifier, false, KeyAction::Command, 0, false},
        {"Right", Qt::Key_Right, Qt::NoModifier, false, KeyAction::Command, ID_FRAME_STEP, true},
        {"held Right", Qt::Key_Right, Qt::NoModifier, true, KeyAction::Command, ID_FRAME_STEP, true},
        {"Ctrl+Right", Qt::Key_Right, Qt::ControlModifier, false, KeyAction::SeekBy, 10000, true},
        {"Ctrl+Left", Qt::Key_Left, Qt::ControlModifier, true, KeyAction::SeekBy, -10000, true},
        {"Left alone", Qt::Key_Left, Qt::NoModifier, false, KeyAction::Command, ID_FRAME_BACK, true},
        {"held Left", Qt::Key_Left, Qt::NoModifier, true, KeyAction::Command, ID_FRAME_BACK, true},
        {"Shift+[", Qt::Key_BraceLeft, Qt::ShiftModifier, false, KeyAction::Command, ID_REVIEW_SLOWER, true},
        {"Shift+]", Qt::Key_BraceRight, Qt::ShiftModifier, false, KeyAction::Command, ID_REVIEW_FASTER, true},
        {"held Shift+]", Qt::Key_BraceRight, Qt::ShiftModifier, true, KeyAction::Command, 0, false},
        {"Shift+F", Qt::Key_F, Qt::ShiftModifier, false, KeyAction::Command, ID_TOGGLE_FULL_SCREEN, true},
        {"s", Qt::Key_S, Qt::NoModifier, false, KeyAction::Command, ID_SNAPSHOT, true},
        {"Shift+S is the one named with Shift", Qt::Key_S, Qt::ShiftModifier, false, KeyAction::Command, ID_SNAPSHOT_CLOCK, true},
        {"Ctrl+S", Qt::Key_S, Qt::ControlModifier, false, KeyAction::Command, ID_SNAPSHOT_TILES, true},
        {"Ctrl+Shift+S", Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, false, KeyAction::Command,
         ID_SNAPSHOT_TILES_CLOCK, true},
        {"Ctrl+M", Qt::Key_M, Qt::ControlModifier, false, KeyAction::Command, 0, false},
        {"held Up", Qt::Key_Up, Qt::NoModifier, true, KeyAction::StepVolume, 1, true},
        {"keypad Down", Qt::Key_Down, Qt::KeypadModifier, false, KeyAction::StepVolume, -1, true},
        {"Esc is the video pane's", Qt::Key_Escape, Qt::NoModifier, false, KeyAction::Command, 0, false},
        {"o", Qt::Key_O, Qt::NoModifier, false, KeyAction::Command, ID_OPEN_FILE, true},
        {"a", Qt::Key_A, Qt::NoModifier, false, KeyAction::Command, 0, false},
        {"b", Qt::Key_B, Qt::NoModifier, false, KeyAction::ClipMark, 0, true},
        {"held e", Qt::Key_E, Qt::NoModifier, true, KeyAction::ClipMark, 0, false},
        {"e", Qt::Key_E, Qt::NoModifier, false, KeyAction::ClipMark, 1, true},
        {"Ctrl+E", Qt::Key_E, Qt::ControlModifier, false, KeyAction::ExportClip, 0, true},
        {"Ctrl+B", Qt::Key_B, Qt::ControlModifier, false, KeyAction::Command, 0, false},
        {"u", Qt::Key_U, Qt::NoModifier, false, KeyAction::ClockZone, 0, true},
        {"g", Qt::Key_G, Qt::NoModifier, false, KeyAction::Command, ID_PLAYLIST_PLAY_SELECTED, true},
    };
    for (const LookupCase& c : cases) {
        const KeyShortcut* shortcut = FindKeyShortcut(c.key, c.modifiers, c.autoRepeat);
        // ASSERT stops the test at the first wrong found flag, so a null shortcut is never
        // dereferenced below.
        ASSERT_EQ(shortcut != nullptr, c.found) << c.name;
        if (!shortcut) continue;
        EXPECT_EQ(shortcut->action, c.action) << c.name;
        EXPECT_EQ(shortcut->argument, c.argument) << c.name;
    }
}

// Each pane and the panel itself must reach the same handler. ] moves the speed from 0 to 3 and [
// moves it from 3 to 2, as in the speed cycle. The speed is reset to 0 for each receiver because
// the previous pass left it at 2. No file is open, and the code still advances.
TEST(Keyboard, SpeedKeysWorkFromEveryPane) {
    TestPanel panel;
    QWidget* receivers[] = {&panel.m_wndCtrl.m_btnPlay, &panel.m_wndList, &panel.m_wndStatus, &panel.m_wndPlay, &panel};
    for (QWidget* receiver : receivers) {
        panel.m_nSpeed = 0;
        Press(*receiver, Qt::Key_BracketRight);
        EXPECT_EQ(panel.m_nSpeed, 3) << receiver->metaObject()->className();
        Press(*receiver, Qt::Key_BracketLeft);
        EXPECT_EQ(panel.m_nSpeed, 2) << receiver->metaObject()->className();
    }
}

// The two held Down presses are auto-repeats, and both are taken: 30000 + 4096 - 2 × 4096 = 30000
// - 4096. The master volume is checked only when a sound server exists, with 2 units allowed for
// rounding.
TEST(Keyboard, VolumeKeysMoveTheSliderAndTheMasterVolumeAndEndAMute) {
    TestPanel panel;
    ASSERT_TRUE(panel.m_wndCtrl.SetVolume(30000));
    Press(panel.m_wndList, Qt::Key_Up);
    EXPECT_EQ(panel.m_wndCtrl.GetVolume(), 30000u + main_panel::kVolumeStep);
    Press(panel.m_wndList, Qt::Key_Down, Qt::NoModifier, true);
    Press(panel.m_wndList, Qt::Key_Down, Qt::NoModifier, true);
    EXPECT_EQ(panel.m_wndCtrl.GetVolume(), 30000u - main_panel::kVolumeStep);
    if (HaveSoundServer()) {
        EXPECT_NEAR(GetMasterVolume(), 30000u - main_panel::kVolumeStep, 2u);
    }

    // M mutes to 0. The next Up steps from 0 to one step and turns the button back to sound on,
    // instead of restoring the saved 30000.
    Press(panel.m_wndList, Qt::Key_M);
    EXPECT_EQ(panel.m_wndCtrl.GetVolume(), 0u);
    EXPECT_EQ(panel.m_wndCtrl.m_btnVolume.m_nImage, 1);
    Press(panel.m_wndList, Qt::Key_Up);
    EXPECT_EQ(panel.m_wndCtrl.GetVolume(), main_panel::kVolumeStep);
    EXPECT_EQ(panel.m_wndCtrl.m_btnVolume.m_nImage, 0);
}

// The test waits until the popup is active, so the press really happens while the menu holds the
// keyboard.
TEST(Keyboard, NoKeyActsWhileAMenuOrADialogHasTheKeyboard) {
    TestPanel panel;
    QMenu menu;
    menu.addAction(QStringLiteral("Item"));
    menu.popup(QPoint(200, 200));
    ASSERT_TRUE(PumpUntil([] { return QApplication::activePopupWidget() != nullptr; }));
    Press(panel.m_wndList, Qt::Key_BracketRight);
    EXPECT_EQ(panel.m_nSpeed, 0) << "menu open";
    menu.close();

    // Keys sent to the application-modal widget and to the list are both ignored. After the widget
    // closes and events are pumped, the same key works again, taking the speed from 0 to 3.
    QWidget dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    ASSERT_TRUE(PumpUntil([] { return QApplication::activeModalWidget() != nullptr; }));
    Press(dialog, Qt::Key_BracketRight);
    Press(panel.m_wndList, Qt::Key_BracketRight);
    EXPECT_EQ(panel.m_nSpeed, 0) << "dialog open";
    dialog.close();
    PumpFor(30);
    Press(panel.m_wndList, Qt::Key_BracketRight);
    EXPECT_EQ(panel.m_nSpeed, 3) << "dialog closed";
}

// A key sent to an unrelated top-level window must not change the panel's speed.
TEST(Keyboard, KeysOfOtherWindowsAreLeftAloneAndAGonePanelStopsListening) {
    QWidget other;
    other.show();
    {
        TestPanel panel;
        Press(other, Qt::Key_BracketRight);
        EXPECT_EQ(panel.m_nSpeed, 0);
    }
    // The filter went with the panel: a key now reaches nothing that is freed.
    Press(other, Qt::Key_Space);
}

// A clip long enough for ten-second seeks both ways, in its own folder.
class KeyboardPlaybackTest : public ::testing::Test {
protected:
    // A 24-second clip at 10 pictures a second leaves room for a 10-second seek forward and back
    // after playback starts. MakeClip returning an empty path means the clip could not be made.
    void SetUp() override {
        fixtures::ClipOptions options;
        options.seconds = 24.0;
        options.framesPerSecond = 10;
        m_clip = QString::fromStdString(fixtures::MakeClip(m_dir, "clip", options));
        ASSERT_FALSE(m_clip.isEmpty());
    }

    // The seek slider's position, which counts milliseconds of the file.
    uint32_t Position(TestPanel& panel) { return panel.m_wndCtrl.m_sliderSeek.GetPos(); }

    fixtures::TempDir m_dir;
    QString m_clip;
};

TEST_F(KeyboardPlaybackTest, SpaceSeeksAndSnapshotKeysActOnThePlayingFile) {
    TestPanel panel;
    panel.Drop(m_clip);
    // Playback has started once the position passes 300 ms.
    ASSERT_TRUE(PumpUntil([&] { return Position(panel) > 300; }));

    Press(panel.m_wndStatus, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_TRUE(PumpUntil([&] { return Position(panel) >= 10000; }, 5000)) << Position(panel);
    Press(panel.m_wndStatus, Qt::Key_Left, Qt::ControlModifier);
    // Ctrl+Left goes back 10 s from at least 10000 ms. Below 8000 shows that it moved backward.
    EXPECT_TRUE(PumpUntil([&] { return Position(panel) < 8000; }, 5000)) << Position(panel);

    Press(panel.m_wndStatus, Qt::Key_S);
    EXPECT_EQ(JpegCount(m_dir.Path()), 1u);

    // Space pressed on the stop button pauses rather than stops: the session still exists, since
    // IsPlaying is called on it.
    Press(panel.m_wndCtrl.m_btnStop, Qt::Key_Space);
    ASSERT_FALSE(panel.m_pPlayer->IsPlaying());
    EXPECT_EQ(panel.m_wndCtrl.m_btnPlay.m_nImage, 0);
    // Paused: the seek lands and the session stays paused; the snapshot takes the paused picture.
    const uint32_t paused = Position(panel);
    Press(panel.m_wndStatus, Qt::Key_Right, Qt::ControlModifier);
    // The check allows 1000 ms under the full 10-second seek, for picture timing.
    EXPECT_TRUE(PumpUntil([&] { return Position(panel) >= paused + 9000; }, 5000)) << Position(panel);
    EXPECT_FALSE(panel.m_pPlayer->IsPlaying());
    Press(panel.m_wndStatus, Qt::Key_S);
    EXPECT_EQ(JpegCount(m_dir.Path()), 2u);

    Press(panel.m_wndCtrl.m_btnStop, Qt::Key_Space);
    EXPECT_TRUE(panel.m_pPlayer->IsPlaying());
    EXPECT_EQ(panel.m_wndCtrl.m_btnPlay.m_nImage, 1);
}

// Plain F is pressed here; the lookup table lists Shift+F for this command.
TEST_F(KeyboardPlaybackTest, FullScreenKeysWorkInsideTheFullScreenVideoPane) {
    TestPanel panel;
    panel.Drop(m_clip);
    ASSERT_TRUE(PumpUntil([&] { return Position(panel) > 300; }));

    Press(panel.m_wndList, Qt::Key_F);
    ASSERT_TRUE(PumpUntil([&] { return panel.m_wndPlay.m_bFullScreen == 1; }));
    // In full screen the video pane is its own top-level window. Keys sent straight to it must
    // therefore still reach the panel's handling.
    ASSERT_EQ(panel.m_wndPlay.window(), &panel.m_wndPlay);
    Press(panel.m_wndPlay, Qt::Key_BracketRight);
    EXPECT_EQ(panel.m_nSpeed, 3);
    Press(panel.m_wndPlay, Qt::Key_F);
    EXPECT_TRUE(PumpUntil([&] { return panel.m_wndPlay.m_bFullScreen == 0; }));

    Press(panel.m_wndList, Qt::Key_F);
    ASSERT_TRUE(PumpUntil([&] { return panel.m_wndPlay.m_bFullScreen == 1; }));
    // The lookup table has no Esc entry, so leaving full screen with Esc comes from the video pane
    // itself.
    Press(panel.m_wndPlay, Qt::Key_Escape);
    EXPECT_TRUE(PumpUntil([&] { return panel.m_wndPlay.m_bFullScreen == 0; }));
}

// B and E mark a clip where the picture is, the strip shows it, and Ctrl+E hands the playing file
// and the clip to the converter after the language.
TEST_F(KeyboardPlaybackTest, ClipKeysMarkAClipAndHandItToTheConverter) {
    fixtures::TempDir tools;
    // The argument recorder is copied under the converter's name into a folder that becomes the
    // current folder, so the started program writes its arguments to argv.txt there.
    std::filesystem::copy_file(std::string(TELVANE_BINARY_DIR) + "/bin/argv_recorder", tools.File("Kadrel"));
    TestPanel panel;
    panel.Drop(m_clip);
    ASSERT_TRUE(PumpUntil([&] { return Position(panel) > 300; }));
    Press(panel.m_wndList, Qt::Key_B);
    ASSERT_TRUE(panel.Marks().startMs.has_value());
    const int64_t startMs = *panel.Marks().startMs;
    Press(panel.m_wndStatus, Qt::Key_Right, Qt::ControlModifier);
    ASSERT_TRUE(PumpUntil([&] { return Position(panel) >= startMs + 9000; }, 5000)) << Position(panel);
    Press(panel.m_wndStatus, Qt::Key_E);
    ASSERT_TRUE(panel.Marks().endMs.has_value());
    const int64_t endMs = *panel.Marks().endMs;
    EXPECT_GE(endMs, startMs + 9000);
    EXPECT_EQ(panel.m_pActivityStrip->Marks().startMs, startMs);
    EXPECT_EQ(panel.m_pActivityStrip->Marks().endMs, endMs);

    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(tools.Path())));
    Press(panel.m_wndStatus, Qt::Key_E, Qt::ControlModifier);
    const bool started = PumpUntil([&] { return std::filesystem::exists(tools.File("argv.txt")); }, 10000);
    // The current folder is restored before the ASSERT, so a failed start cannot leave it changed
    // for later tests.
    QDir::setCurrent(previous);
    ASSERT_TRUE(started);
    std::ifstream in(tools.File("argv.txt"));
    std::vector<std::string> argv;
    for (std::string line; std::getline(in, line);) argv.push_back(line);
    // No "Quillon" appears in this program's path, so the converter path built from it is this
    // program's own path. "1033" is the language 0x409 in decimal.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    EXPECT_EQ(argv, (std::vector<std::string>{self, "1033", m_clip.toStdString(), "--from", std::to_string(startMs),
                                              "--to", std::to_string(endMs)}));
}

// Paused, what goes somewhere moves the held picture and the position with it, and B and E mark
// the picture on screen, not the sound read on past it.
TEST_F(KeyboardPlaybackTest, WhilePausedSeeksGoToAndMarksActOnThePictureShown) {
    TestPanel panel;
    panel.Drop(m_clip);
    ASSERT_TRUE(PumpUntil([&] { return Position(panel) > 2000; }));
    Press(panel.m_wndCtrl.m_btnStop, Qt::Key_Space);
    ASSERT_FALSE(panel.m_pPlayer->IsPlaying());
    // The time in milliseconds of the last picture shown.
    const auto shown = [&] { return panel.m_pLastPictureMs->load(); };
    // Held at `ms` (within a picture at 10 a second), and the slider says so.
    const auto heldAt = [&](int64_t ms) {
        // Held means three things: within 100 ms of `ms` (one picture at 10 a second), the slider
        // exactly on the shown picture, and the session not playing.
        return std::llabs(shown() - ms) <= 100 && Position(panel) == shown() && !panel.m_pPlayer->IsPlaying();
    };
    // Passing shown() itself only waits for the slider to settle on the held picture after the
    // pause.
    ASSERT_TRUE(PumpUntil([&] { return heldAt(shown()); })) << Position(panel) << " with " << shown() << " shown";
    Press(panel.m_wndList, Qt::Key_B);
    // The mark is the picture's time, which can differ from where the sound has read on to.
    EXPECT_EQ(panel.Marks().startMs, shown());

    const int64_t forwardMs = shown() + 10'000;
    Press(panel.m_wndStatus, Qt::Key_Right, Qt::ControlModifier);
    ASSERT_TRUE(PumpUntil([&] { return heldAt(forwardMs); }, 5000)) << Position(panel) << " with " << shown() << " shown";
    Press(panel.m_wndList, Qt::Key_E);
    EXPECT_EQ(panel.Marks().endMs, shown());

    // Ctrl+G opens a modal go-to dialog, and the Press call waits while it is open. Every 20 ms
    // the timer looks for that dialog by object name, types 0:05 and accepts, so the press
    // returns.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != "goToDialog") return;
        dialog->findChild<QLineEdit*>("goToText")->setText("0:05");
        QMetaObject::invokeMethod(dialog, "accept");
    });
    answer.start(20);
    Press(panel.m_wndList, Qt::Key_G, Qt::ControlModifier);
    answer.stop();
    // 0:05 must hold the picture and slider at 5000 ms while staying paused.
    EXPECT_TRUE(PumpUntil([&] { return heldAt(5000); }, 5000)) << Position(panel) << " with " << shown() << " shown";
}

TEST_F(KeyboardPlaybackTest, OpenKeyPlaysTheChosenFile) {
    TestPanel panel;
    // The answer is primed before the key and cleared afterwards, so no later open in this process
    // gets this clip.
    AnswerOpenDialogWith(m_clip);
    Press(panel.m_wndPlay, Qt::Key_O);
    AnswerOpenDialogWith(QString());
    EXPECT_EQ(panel.m_strCurFile, m_clip);
    // O opens the file the same way the open button does, so the source is recorded as the open
    // button.
    EXPECT_EQ(panel.m_nSource, CMainDlg::kSourceOpenButton);
    ASSERT_NE(panel.m_pPlayer, nullptr);
    EXPECT_TRUE(panel.m_pPlayer->IsPlaying());
}

}  // namespace
