// The recorded time in the window: the status bar's label follows the picture by the recorder's
// clock, the full-screen overlay shows it and its key hides it, and the go-to dialog seeks to a
// recorded time.

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <QToolTip>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "panels/command_ids.h"
#include "shell/activity_strip.h"
#include "shell/clock_view.h"
#include "shell/clock_zone_setting.h"
#include "shell/full_screen_bar.h"
#include "shell/go_to_dlg.h"
#include "shell/preview_bubble.h"
#include "tests/main_panel/main_panel_test_support.h"
#include "tests/support/fixtures.h"

using namespace main_panel_test;

namespace {

class RecordedClockView : public ::testing::Test {
protected:
    void SetUp() override {
        // In the POSIX TZ syntax "CET-1" names a zone one hour east of UTC with no daylight rule,
        // so the recorder's start reads 11:00:00 locally. tzset makes the C library read TZ again
        // before anything formats a time.
        setenv("TZ", "CET-1", 1);
        tzset();
        fixtures::ClipOptions options;
        options.seconds = 6.0;
        // MakeClip returns an empty path when it fails; a fatal failure in SetUp makes gtest skip
        // the test body.
        const std::string clip = fixtures::MakeClip(m_dir, "clip", options);
        ASSERT_FALSE(clip.empty());
        fixtures::RecordingOptions recording;
        recording.startMs = 1'765'360'800'000;  // 2025-12-10 10:00:00 UTC, 11:00:00 in that zone
        m_recording = QString::fromStdString(fixtures::MakeRecording(m_dir, clip, "camera.rec", recording));
        ASSERT_FALSE(m_recording.isEmpty());
    }
    // Clearing TZ alone would leave the C library holding the cached one-hour zone; the tzset that
    // follows makes later tests in this process read the default zone again.
    void TearDown() override {
        unsetenv("TZ");
        tzset();
    }

    fixtures::TempDir m_dir;
    QString m_recording;
};

// The overlay is found by object name under the video pane; the tests below use the result without
// checking it for null.
QLabel* Overlay(TestPanel& panel) { return panel.m_wndPlay.findChild<QLabel*>("recordedClockOverlay"); }

TEST_F(RecordedClockView, the_label_and_the_full_screen_overlay_show_the_recorded_time) {
    TestPanel panel;
    panel.Drop(m_recording);
    // The label has a fixed-width date and time format, so string order is time order. ">=
    // 11:00:01" therefore waits until at least one second has played.
    ASSERT_TRUE(PumpUntil([&] { return panel.ClockView()->LabelText() >= "2025-12-10 11:00:01"; }))
        << panel.ClockView()->LabelText().toStdString();
    // "11:00:0" covers 11:00:00 to 11:00:09, which takes in the whole six-second clip.
    EXPECT_TRUE(panel.ClockView()->LabelText().startsWith("2025-12-10 11:00:0"));
    EXPECT_FALSE(Overlay(panel)->isVisible());  // only in full screen

    // Full screen is turned back off at the end so the panel is destroyed in its windowed layout.
    panel.Command(ID_TOGGLE_FULL_SCREEN);
    ASSERT_TRUE(PumpUntil([&] { return Overlay(panel)->isVisible(); }));
    EXPECT_TRUE(Overlay(panel)->text().startsWith("2025-12-10 11:00:0"));
    // Each call flips the overlay, so two calls bring it back to shown.
    panel.ToggleClockOverlay();
    ASSERT_TRUE(PumpUntil([&] { return !Overlay(panel)->isVisible(); }));
    panel.ToggleClockOverlay();
    ASSERT_TRUE(PumpUntil([&] { return Overlay(panel)->isVisible(); }));
    panel.Command(ID_TOGGLE_FULL_SCREEN);
}

TEST_F(RecordedClockView, the_go_to_dialog_seeks_to_a_recorded_time_and_refuses_one_outside_the_file) {
    TestPanel panel;
    panel.Drop(m_recording);
    ASSERT_TRUE(PumpUntil([&] { return panel.m_pPlayer && panel.m_pPlayer->IsPlaying(); }));
    QStringList problems;
    // The dialog runs its own loop: it is answered from inside it, first wrongly, then rightly.
    QTimer answer;
    int step = 0;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != "goToDialog") return;
        auto* text = dialog->findChild<QLineEdit*>("goToText");
        // The first answer is 12:00:00, an hour past the start of a six-second file. The later
        // answer is 11:00:04, four seconds in.
        text->setText(step == 0 ? "2025-12-10 12:00:00" : "11:00:04");
        QMetaObject::invokeMethod(dialog, "accept");
        // The visibility check is recorded only on the first step, just after an accept that
        // should have been refused.
        if (step++ == 0) problems << QString::number(dialog->isVisible());
    });
    answer.start(20);
    panel.ShowGoTo();
    // The timer is stopped once the dialog's loop has returned, so it cannot answer a later
    // dialog.
    answer.stop();
    // Exactly one "1" means the refused time left the dialog open, and nothing else was recorded.
    EXPECT_EQ(problems, QStringList{"1"});  // the text outside the file kept it open
    // 11:00:04 minus the 11:00:00 start gives position 4000 ms.
    ASSERT_TRUE(PumpUntil([&] { return panel.m_pPlayer->GetPosition() >= 4000; }));
    EXPECT_TRUE(PumpUntil([&] { return panel.ClockView()->LabelText().startsWith("2025-12-10 11:00:0"); }));
}

// In full screen the pointer at the picture's bottom edge brings up the position and the strip;
// away from it they go.
TEST_F(RecordedClockView, in_full_screen_the_bottom_edge_shows_the_position_and_the_strip) {
    TestPanel panel;
    panel.Drop(m_recording);
    ASSERT_TRUE(PumpUntil([&] { return panel.m_pPlayer && panel.m_pPlayer->IsPlaying(); }));
    const QWidget* bar = panel.FullScreenBar();
    QWidget& picture = panel.m_wndPlay;
    panel.Command(ID_TOGGLE_FULL_SCREEN);
    // This waits until the picture has become its own window and has a real size before the
    // pointer is placed on it.
    ASSERT_TRUE(PumpUntil([&] { return picture.isWindow() && picture.height() > 100; }));
    // The pointer starts at the middle, so the move to two pixels above the bottom edge comes from
    // outside the edge.
    QCursor::setPos(picture.mapToGlobal(QPoint(picture.width() / 2, picture.height() / 2)));
    QCursor::setPos(picture.mapToGlobal(QPoint(picture.width() / 2, picture.height() - 2)));
    ASSERT_TRUE(PumpUntil([&] { return bar->isVisible(); }));
    // Qt's bottom() is y + height - 1, so a bar flush with the picture's lower edge has bottom
    // equal to height - 1.
    EXPECT_EQ(bar->geometry().bottom(), picture.height() - 1);
    // The bar's text starts with the playback position in H:MM:SS form and also carries the
    // recorded date and time.
    EXPECT_TRUE(panel.FullScreenBar()->Text().startsWith("0:00:0")) << panel.FullScreenBar()->Text().toStdString();
    EXPECT_TRUE(panel.FullScreenBar()->Text().contains("2025-12-10 11:00:0"));
    // Moving back to the middle, away from the edge, should hide the bar.
    QCursor::setPos(picture.mapToGlobal(QPoint(picture.width() / 2, picture.height() / 2)));
    EXPECT_TRUE(PumpUntil([&] { return !bar->isVisible(); }));
    panel.Command(ID_TOGGLE_FULL_SCREEN);
}

// Hovering the full-screen bar's strip previews the moment under the pointer, as the window's
// own strip does; leaving the strip takes the preview away.
TEST_F(RecordedClockView, in_full_screen_hovering_the_bars_strip_previews_that_moment) {
    TestPanel panel;
    panel.Drop(m_recording);
    ASSERT_TRUE(PumpUntil([&] { return panel.m_pPlayer && panel.m_pPlayer->IsPlaying(); }));
    QWidget& picture = panel.m_wndPlay;
    auto* bar = picture.findChild<QWidget*>("fullScreenBar");
    ASSERT_NE(bar, nullptr);
    panel.Command(ID_TOGGLE_FULL_SCREEN);
    ASSERT_TRUE(PumpUntil([&] { return picture.isWindow() && picture.height() > 100; }));
    QCursor::setPos(picture.mapToGlobal(QPoint(picture.width() / 2, picture.height() - 2)));
    ASSERT_TRUE(PumpUntil([&] { return bar->isVisible(); }));
    // The move is sent straight to the bar with its global position mapped from bar coordinates,
    // so the real cursor is not involved.
    const auto moveTo = [&](QPoint at) {
        QMouseEvent move(QEvent::MouseMove, at, bar->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
    };
    // The bubble is searched among top-level windows by object name. The result is null when no
    // such window exists, and the conditions below check for that first.
    const auto bubble = [] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->objectName() == "previewBubble") return static_cast<CPreviewBubble*>(window);
        return static_cast<CPreviewBubble*>(nullptr);
    };
    moveTo(QPoint(bar->width() * 3 / 4, 37));  // over the strip, three quarters in
    ASSERT_TRUE(PumpUntil([&] { return bubble() && bubble()->isVisible() && !bubble()->Picture().isNull(); }));
    // In global coordinates the bubble's lower edge lies above the bar's top.
    EXPECT_LT(bubble()->geometry().bottom(), bar->mapToGlobal(QPoint(0, 0)).y()) << "above the bar";
    moveTo(QPoint(bar->width() * 3 / 4, 10));  // over the bar's text
    EXPECT_TRUE(PumpUntil([&] { return !bubble()->isVisible(); }));
    panel.Command(ID_TOGGLE_FULL_SCREEN);
}

// The zone choice is remembered in the user's configuration folder; anything but "utc" is local.
TEST(ClockZoneSetting, is_read_back_as_written_and_local_unless_it_says_utc) {
    fixtures::TempDir dir;
    // The file name is taken from a temporary directory, so the user's own setting is never
    // touched.
    const std::string folder = dir.File("config/telvane/");
    EXPECT_EQ(ReadClockZoneSetting(folder), ClockZone::Local);  // no file yet
    ASSERT_TRUE(WriteClockZoneSetting(folder, ClockZone::Utc));
    EXPECT_EQ(ReadClockZoneSetting(folder), ClockZone::Utc);
    ASSERT_TRUE(WriteClockZoneSetting(folder, ClockZone::Local));
    EXPECT_EQ(ReadClockZoneSetting(folder), ClockZone::Local);
    // A near miss of the word, an empty file and two non-text bytes must all read back as Local.
    for (const char* text : {"UTC-ish", "", "\xff\xfe"}) {
        ASSERT_TRUE(fixtures::WriteBytes(folder + "clockzone.ini", std::vector<uint8_t>(text, text + strlen(text))));
        EXPECT_EQ(ReadClockZoneSetting(folder), ClockZone::Local) << text;
    }
}

// The setting turns the label to UTC at once, and is kept for the next run.
TEST_F(RecordedClockView, the_utc_setting_shows_the_recorded_time_as_utc_and_is_remembered) {
    fixtures::TempDir config;
    // The previous value is copied into a std::string because setenv may invalidate the pointer
    // getenv returned.
    const char* before = std::getenv("XDG_CONFIG_HOME");
    const std::string previous = before ? before : "";
    // Pointing the configuration home at a temporary folder keeps the written setting out of the
    // user's real configuration.
    setenv("XDG_CONFIG_HOME", config.Path().c_str(), 1);
    TestPanel panel;
    panel.Drop(m_recording);
    ASSERT_TRUE(PumpUntil([&] { return panel.ClockView()->LabelText().startsWith("2025-12-10 11:00:0"); }))
        << panel.ClockView()->LabelText().toStdString();
    panel.ToggleClockZone();
    // With the zone one hour ahead of UTC, switching to UTC moves the label from 11:00 to 10:00.
    EXPECT_TRUE(panel.ClockView()->LabelText().startsWith("2025-12-10 10:00:0"))
        << panel.ClockView()->LabelText().toStdString();
    EXPECT_TRUE(panel.ClockView()->LabelText().endsWith(" UTC"));
    // The setting is stored in a "telvane/" folder under the configuration home, and it is written
    // as soon as the zone is toggled.
    EXPECT_EQ(ReadClockZoneSetting(config.Path() + "/telvane/"), ClockZone::Utc);
    panel.ToggleClockZone();
    EXPECT_TRUE(panel.ClockView()->LabelText().startsWith("2025-12-10 11:00:0"));
    EXPECT_EQ(ReadClockZoneSetting(config.Path() + "/telvane/"), ClockZone::Local);
    // The earlier value is restored, or the variable is removed if it was unset before.
    if (before) setenv("XDG_CONFIG_HOME", previous.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
}

TEST(ActivityStrip, keys_jump_to_the_start_of_the_next_and_previous_activity) {
    ActivityTimeline timeline;
    // The gap span is never a target of either jump; only the activity starts at 5 s and 15 s are.
    timeline.spans = {{TimelineSpanKind::Activity, 5'000, 8'000},
                      {TimelineSpanKind::Gap, 10'000, 12'000},
                      {TimelineSpanKind::Activity, 15'000, 17'000}};
    struct Case {
        int64_t positionMs;
        std::optional<int64_t> next, previous;
    } cases[] = {
        {0, 5'000, std::nullopt},
        {5'200, 15'000, std::nullopt},  // just after a jump to 5 s: on to the next, back to none
        {9'000, 15'000, 5'000},
        {15'200, std::nullopt, 5'000},
        {15'900, std::nullopt, 5'000},  // pressed back again a moment after landing: the one before
        {16'100, std::nullopt, 15'000},
        {20'000, std::nullopt, 15'000},
    };
    // Backward jumps need a position more than about a second past a start: 900 ms past 15 s still
    // goes back to 5 s, but 1100 ms past goes to 15 s.
    for (const Case& c : cases) {
        EXPECT_EQ(NextActivityStart(timeline, c.positionMs), c.next) << c.positionMs;
        EXPECT_EQ(PreviousActivityStart(timeline, c.positionMs), c.previous) << c.positionMs;
    }
    // The mapping is linear: 15000/30000 of 600 px is 300. A position past the duration clamps to
    // the full 600, 150 px maps back to 7500 ms, and a zero duration gives x 0 rather than a
    // division.
    EXPECT_EQ(StripXForMs(15'000, 30'000, 600), 300);
    EXPECT_EQ(StripXForMs(40'000, 30'000, 600), 600);
    EXPECT_EQ(StripMsForX(150, 30'000, 600), 7'500);
    EXPECT_EQ(StripXForMs(1'000, 0, 600), 0);
}

TEST(ActivityStrip, hovering_a_stretch_without_frames_says_no_recording) {
    ActivityTimeline timeline;
    timeline.spans = {{TimelineSpanKind::Activity, 2'000, 4'000}, {TimelineSpanKind::Gap, 10'000, 70'000}};
    const RecordedClock unknown;
    const QString none = QStringLiteral("no recording");
    struct Case {
        int64_t atMs;
        int64_t slackMs;
        QString text;
    } cases[] = {
        {3'000, 0, "0:00:03"},                    // activity is recorded
        {9'999, 0, "0:00:09"},
        {10'000, 0, "0:00:10  no recording"},
        {69'999, 0, "0:01:09  no recording"},
        {70'000, 0, "0:01:10"},                   // recorded again
        {9'950, 100, "0:00:09  no recording"},    // within a pixel of a gap drawn wider
    };
    // Positions are truncated to whole seconds (9999 gives 0:00:09). The gap covers 10000 up to
    // but not including 70000, and a hit adds two spaces and the given text. A slack of 100 ms
    // makes 9950 count as inside the gap.
    for (const Case& c : cases) EXPECT_EQ(StripHoverText(timeline, unknown, c.atMs, c.slackMs, none), c.text) << c.atMs;

    // The strip's own hover text, in the current language.
    QWidget bar;
    bar.resize(400, 60);
    QWidget slider(&bar);
    slider.setGeometry(0, 30, 300, 10);
    // The callback supplies content on demand: file open, the timeline, a 100 s duration and an
    // unknown clock.
    CActivityStrip strip(bar, slider, [&] { return StripContent{true, timeline, 100'000, unknown}; });
    bar.show();
    ASSERT_TRUE(PumpUntil([&] { return strip.isVisible() && strip.Timeline().spans.size() == 2; }));
    // The strip takes the slider's 300 px width, so x 120 is 40% of 100 s, which is 40 s and
    // inside the 10 to 70 s gap.
    const QPoint inGap(120, 2);  // 40 s of 100 s
    QHelpEvent hover(QEvent::ToolTip, inGap, strip.mapToGlobal(inGap));
    QCoreApplication::sendEvent(&strip, &hover);
    EXPECT_TRUE(QToolTip::text().endsWith(QStringLiteral("no recording"))) << QToolTip::text().toStdString();
    QToolTip::hideText();
}

TEST(ActivityStrip, shows_only_over_the_slider_and_only_with_a_file) {
    QWidget bar;
    bar.resize(400, 60);
    QWidget slider(&bar);
    slider.setGeometry(10, 30, 300, 10);
    bool opened = false;
    // Visibility follows the callback's first field, which the test flips through opened.
    CActivityStrip strip(bar, slider, [&] { return StripContent{opened, {}, 30'000, {}}; });
    bar.show();
    EXPECT_FALSE(strip.isVisible()) << "nothing is open";

    opened = true;
    ASSERT_TRUE(PumpUntil([&] { return strip.isVisible(); }));
    // The strip lines up with the slider's left edge and width and sits wholly above it.
    EXPECT_EQ(strip.geometry().left(), slider.geometry().left());
    EXPECT_EQ(strip.width(), slider.width());
    EXPECT_LT(strip.geometry().bottom(), slider.geometry().top());
    opened = false;
    EXPECT_TRUE(PumpUntil([&] { return !strip.isVisible(); }));
}

// A recording from 2025-12-10 10:00:05 UTC whose clock is set back an hour at position 1 s.
RecordedClock SetBackAtOneSecond() {
    // Before position 1000 the clock reads start plus position; from 1000 on it reads an hour
    // less. So position 2000 is 09:00:07.
    RecordedClock clock{ClockKind::DateTime, 1'765'360'805'000};
    clock.jumps = {{1000, -3'600'000}};
    return clock;
}

class ShownInUtc : public ::testing::Test {
protected:
    void SetUp() override {
        // With TZ at UTC, local times and UTC times read the same, so the expected strings are
        // fixed while the shown zone stays Local.
        setenv("TZ", "UTC", 1);
        tzset();
        ASSERT_EQ(ShownClockZone(), ClockZone::Local);
    }
    void TearDown() override {
        unsetenv("TZ");
        tzset();
    }
};

TEST_F(ShownInUtc, hovering_the_strip_at_a_clock_jump_tells_what_the_clock_was_set_from_and_to) {
    StripContent content{true, {}, 3000, SetBackAtOneSecond()};
    content.timeline.spans = {{TimelineSpanKind::ClockJump, 1000, 1000}};
    // x 101 of 300 px on 3000 ms is 1010 ms, close enough to the jump mark at 1000 to describe it:
    // 10:00:06 before the jump and an hour less after. x 200 is 2000 ms, which is 09:00:07; x 50
    // is 500 ms, which is 10:00:05.5 shown truncated.
    EXPECT_EQ(StripHoverText(content, 101, 300).toStdString(),
              "clock set back: 2025-12-10 10:00:06 \u2192 2025-12-10 09:00:06");
    EXPECT_EQ(StripHoverText(content, 200, 300).toStdString(), "2025-12-10 09:00:07") << "away from the mark";
    EXPECT_EQ(StripHoverText(content, 50, 300).toStdString(), "2025-12-10 10:00:05");
}

// The time occurs before the jump and again after it: the dialog lists both and goes to the one
// chosen; a time that occurs once goes at once.
TEST_F(ShownInUtc, the_go_to_dialog_names_both_moments_of_a_time_that_occurs_twice) {
    const RecordedClock clock = SetBackAtOneSecond();
    struct Case {
        const char* text;
        int choose;  // -1: no choice is offered
        int64_t targetMs;
    } cases[] = {{"10:00:05.5", 1, 3'600'500}, {"10:00:05.5", 0, 500}, {"09:00:07", -1, 2000}};
    for (const Case& c : cases) {
        CGoToDlg dialog(nullptr, clock, 0, 3'602'000);
        dialog.findChild<QLineEdit*>("goToText")->setText(c.text);
        auto* moments = dialog.findChild<QComboBox*>("goToMoments");
        // For a time that occurs twice, the first accept only reveals the moments list and leaves
        // the result Rejected. The second accept, after a row is chosen, closes the dialog.
        QMetaObject::invokeMethod(&dialog, "accept");
        if (c.choose >= 0) {
            ASSERT_FALSE(moments->isHidden()) << c.text << ": the moments are offered";
            ASSERT_EQ(moments->count(), 2);
            EXPECT_EQ(moments->itemText(0), GoToMomentText(clock, 500));
            // The second moment is labelled with its offset from the first, one hour later.
            EXPECT_EQ(moments->itemText(1).toStdString(), "2025-12-10 10:00:05  (+1:00:00)");
            EXPECT_EQ(dialog.result(), QDialog::Rejected) << "not yet gone";
            moments->setCurrentIndex(c.choose);
            QMetaObject::invokeMethod(&dialog, "accept");
        }
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.text;
        EXPECT_EQ(dialog.TargetMs(), c.targetMs) << c.text;
    }
}

}  // namespace
