// The playlist's chosen entries played together: Ctrl and Shift choose rows in the list, and the
// G key or the caption menu's entry hands them, in the list's order, to the camera grid; a single
// chosen entry plays alone.

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <gtest/gtest.h>

#include "shell/orvex_dlg.h"
#include "tests/main_panel/main_panel_test_support.h"
#include "tests/support/fixtures.h"

using namespace main_panel_test;
using namespace platform;

namespace {

// Listed out of alphabetical order, so the list's order shows apart from the names'.
const char* const kListed[] = {"cam c.mp4", "cam a.mp4", "cam d.mp4", "cam b.mp4"};

// A folder of short clips, listed in the playlist as a folder scan would have listed them.
class PlaylistTogether : public ::testing::Test {
protected:
    void SetUp() override {
        fixtures::ClipOptions options;
        options.seconds = 20.0;
        options.framesPerSecond = 10;
        for (const char* name : kListed) {
            const std::string stem = QString::fromLatin1(name).chopped(4).toStdString();
            ASSERT_FALSE(fixtures::MakeClip(m_dir, stem, options).empty());
        }
    }

    void List(CListWind& playlist) const {
        playlist.m_strFolder = Folder();
        for (const char* name : kListed) ASSERT_TRUE(playlist.m_listFiles.AddItem(QString::fromLatin1(name)));
    }
    QString Folder() const { return QString::fromStdString(m_dir.Path()) + QLatin1Char('/'); }
    QString PathOf(int row) const { return Folder() + QString::fromLatin1(kListed[row]); }

    // A press and release on the row, with the keys held, after the pointer has come to it.
    static void Click(CMListView& list, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QPoint point(40, 4 + CMListView::kRowHeight * row + 15);
        qt_test::Move(list, point);
        ASSERT_TRUE(PumpUntil([&] { return list.m_bHover == 1; }));
        qt_test::Move(list, point);
        qt_test::Press(list, point, Qt::LeftButton, modifiers);
        qt_test::Release(list, point);
    }

    fixtures::TempDir m_dir;
};

// The windows have no meta-object of their own, so the toolkit's search cannot tell them apart.
template <typename Window>
Window* FindChild(QWidget& parent) {
    for (QWidget* child : parent.findChildren<QWidget*>())
        if (auto* found = dynamic_cast<Window*>(child)) return found;
    return nullptr;
}

void PressKey(QWidget& receiver, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString());
    QCoreApplication::sendEvent(&receiver, &press);
    PumpFor(30);
}

TEST_F(PlaylistTogether, TheKeyPlaysTheChosenRowsAsAGridInTheListsOrderAndOneRowAlone) {
    TestPanel panel;
    CMListView& list = panel.m_wndList.m_listFiles;
    List(panel.m_wndList);
    PressKey(list, Qt::Key_G);
    QString playing;
    int64_t positionMs = 0;
    EXPECT_TRUE(panel.GridFiles().isEmpty()) << "nothing chosen yet";
    EXPECT_FALSE(panel.GetPlayingFile(playing, positionMs));

    Click(list, 3);
    Click(list, 0, Qt::ControlModifier);
    Click(list, 2, Qt::ControlModifier);
    PressKey(list, Qt::Key_G);
    const QStringList chosen{PathOf(0), PathOf(2), PathOf(3)};
    EXPECT_TRUE(PumpUntil([&] { return panel.GridFiles() == chosen; })) << panel.GridFiles().join(", ").toStdString();

    Click(list, 1, Qt::ShiftModifier);
    PressKey(list, Qt::Key_G);
    const QStringList range{PathOf(1), PathOf(2)};
    EXPECT_TRUE(PumpUntil([&] { return panel.GridFiles() == range; })) << "Shift: from the last row Ctrl chose";

    Click(list, 1);
    PressKey(panel.m_wndStatus, Qt::Key_G);
    EXPECT_TRUE(PumpUntil([&] { return panel.GetPlayingFile(playing, positionMs) && playing == PathOf(1); }));
    EXPECT_TRUE(panel.GridFiles().isEmpty()) << "one chosen row plays alone";
    EXPECT_EQ(panel.m_nSource, CMainDlg::kSourcePlaylist);
}

// The main window around the panel, with the caption menu's entries looked at, and one chosen,
// from inside the menu's own loop.
class CaptionMenuEntry : public PlaylistTogether {
protected:
    void SetUp() override {
        PlaylistTogether::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(window.Create(IDD_ORVEX_DIALOG, nullptr));
        window.ShowWindow(SW_SHOW);
        panel = FindChild<CMainDlg>(window);
        ASSERT_NE(panel, nullptr);
        playlist = FindChild<CListWind>(*panel);
        ASSERT_NE(playlist, nullptr);
    }
    void TearDown() override { window.DestroyWindow(); }

    // Opens the caption menu; true when it held the entry enabled, which is then chosen.
    bool ChooseEntry() {
        bool seen = false, enabled = false;
        QTimer chooser;
        QObject::connect(&chooser, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            auto* entry = menu->findChild<QAction*>(QStringLiteral("playSelectedEntry"));
            seen = entry != nullptr;
            enabled = entry && entry->isEnabled();
            if (enabled) {
                menu->setActiveAction(entry);
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QCoreApplication::sendEvent(menu, &enter);
            }
            menu->close();
        });
        chooser.start(5);
        qt_test::Press(window, QPoint(100, 12), Qt::RightButton);
        qt_test::Release(window, QPoint(100, 12), Qt::RightButton);
        PumpFor(30);
        EXPECT_TRUE(seen) << "the caption menu has the entry";
        return enabled;
    }

    COrvexDlg window;
    CMainDlg* panel = nullptr;
    CListWind* playlist = nullptr;
};

TEST_F(CaptionMenuEntry, PlaysTheChosenRowsTogetherAndIsDisabledWithoutAny) {
    List(*playlist);
    EXPECT_FALSE(ChooseEntry()) << "nothing chosen yet";

    Click(playlist->m_listFiles, 1);
    Click(playlist->m_listFiles, 3, Qt::ShiftModifier);
    EXPECT_TRUE(ChooseEntry());
    const QStringList chosen{PathOf(1), PathOf(2), PathOf(3)};
    EXPECT_TRUE(PumpUntil([&] { return panel->GridFiles() == chosen; })) << panel->GridFiles().join(", ").toStdString();
}

}  // namespace
