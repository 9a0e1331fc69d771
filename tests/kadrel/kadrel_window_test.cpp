// The converter's window on the offscreen platform: recordings converted one after the other on
// its worker thread, errors per recording, cancel, and closing while a conversion runs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QSignalSpy>
#include <algorithm>
#include <QTest>
#include <filesystem>
#include <memory>

#include "tests/support/fixtures.h"
#include "tools/kadrel/kadrel_window.h"

namespace fs = std::filesystem;

namespace {

using RowState = KadrelWindow::RowState;

// Generous: a bound so that a hung worker fails the test instead of hanging it.
constexpr int kConversionBoundMs = 120000;

// Qt allows one QApplication per process and widgets need it, so it is built on the first call and
// kept for the whole test binary; argc and argv are static because QApplication keeps references
// to them after its constructor returns.
QApplication& App() {
    static int argc = 1;
    static char name[] = "kadrel_window_tests";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

class KadrelWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        // The English file is loaded so that the status and summary texts compared below, such as
        // "Waiting" and "1 of 2 converted - 1 failed", are the English ones; the result of Load is
        // not checked here.
        m_texts.Load(0x409, TELVANE_SOURCE_DIR "/data/kadrel_lang/");
    }

    // The source clip is made once per test, on the first call, and reused; each call then writes
    // a new recording of that one-second clip under the given name in the test's folder and
    // returns its path.
    QString Recording(const std::string& name) {
        if (m_clip.empty()) {
            fixtures::ClipOptions clip;
            clip.seconds = 1.0;
            m_clip = fixtures::MakeClip(m_dir, "clip", clip);
        }
        return QString::fromStdString(fixtures::MakeRecording(m_dir, m_clip, name));
    }

    // Creates the subfolder and any missing parents, then returns its path for the window's output
    // folder.
    QString Folder(const std::string& name) {
        fs::create_directories(m_dir.File(name));
        return QString::fromStdString(m_dir.File(name));
    }

    // Returns at once when no run is going; otherwise it waits for ConversionFinished for up to
    // kConversionBoundMs. The spy is created before IsConverting is checked, so a finish that
    // comes after that check is still caught.
    static bool WaitForEnd(KadrelWindow& window) {
        QSignalSpy finished(&window, &KadrelWindow::ConversionFinished);
        return !window.IsConverting() || finished.wait(kConversionBoundMs);
    }

    fixtures::TempDir m_dir;
    std::string m_clip;
    KadrelTexts m_texts;
};

TEST_F(KadrelWindowTest, converts_each_listed_recording_and_shows_each_result) {
    const QString good = Recording("good.rec");
    const QString bad = QString::fromStdString(m_dir.File("bad.rec"));
    ASSERT_TRUE(fixtures::WriteBytes(bad.toStdString(), {'x'}));
    const QString out = Folder("out");

    KadrelWindow window(m_texts);
    // The same recording is passed twice, and the test folder is passed as well; the assertion
    // expects only two rows, good and bad, so neither the repeat nor the folder adds a row.
    window.AddRecordings({good, bad, good, QString::fromStdString(m_dir.Path())});  // twice, and a folder
    ASSERT_EQ(window.RowCount(), 2);
    EXPECT_EQ(window.StatusTextOf(0), "Waiting");
    window.SetOutputFolder(out);
    ASSERT_TRUE(window.StartConversion());
    // A second start while the first run is going is refused and returns false.
    EXPECT_FALSE(window.StartConversion());  // one run at a time
    ASSERT_TRUE(WaitForEnd(window));

    // The good recording ends with progress 100 and a status that names its MP4 in the chosen
    // folder; bad.rec, one byte long, fails with "Not a recording" and shows up in the summary.
    EXPECT_EQ(window.StateOf(0), RowState::kConverted);
    EXPECT_EQ(window.ProgressOf(0), 100);
    EXPECT_EQ(window.StatusTextOf(0), "Saved as " + out + "/good.mp4");
    EXPECT_TRUE(fs::exists(m_dir.File("out/good.mp4")));
    EXPECT_EQ(window.StateOf(1), RowState::kFailed);
    EXPECT_EQ(window.StatusTextOf(1), "Not a recording");
    EXPECT_EQ(window.SummaryText(), "1 of 2 converted - 1 failed");

    // Converting again leaves the converted recording alone and retries the failed one.
    ASSERT_TRUE(window.StartConversion());
    // The second run queues only the failed row, so the summary counts 1 row, not 2, and no "good
    // (2).mp4" appears beside the first MP4.
    ASSERT_TRUE(WaitForEnd(window));
    EXPECT_EQ(window.SummaryText(), "0 of 1 converted - 1 failed");
    EXPECT_FALSE(fs::exists(m_dir.File("out/good (2).mp4")));
}

TEST_F(KadrelWindowTest, cancel_stops_the_queue_and_leaves_no_half_written_file) {
    KadrelWindow window(m_texts);
    const QString out = Folder("cancelled");
    window.AddRecordings({Recording("one.rec"), Recording("two.rec"), Recording("three.rec")});
    window.SetOutputFolder(out);
    ASSERT_TRUE(window.StartConversion());
    // The cancel comes right after the start, so the worker may already be on the first row, but
    // it must not begin any later one.
    window.CancelConversion();
    ASSERT_TRUE(WaitForEnd(window));

    // The first may have finished before the cancel arrived; none after it started.
    int converted = 0;
    for (int row = 0; row < window.RowCount(); ++row) {
        if (window.StateOf(row) == RowState::kConverted) ++converted;
        if (row > 0) {
            EXPECT_EQ(window.StateOf(row), RowState::kWaiting) << row;
        }
    }
    // Every file left in the folder must be an .mp4, and there must be exactly one per converted
    // row, so a cancelled row leaves no partial or temporary file.
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(out.toStdString())) {
        EXPECT_EQ(entry.path().extension(), ".mp4") << entry.path();
        ++files;
    }
    EXPECT_EQ(files, size_t(converted));
}

TEST_F(KadrelWindowTest, closing_while_converting_ends_the_worker_first) {
    const QString recording = Recording("close.rec");
    const QString out = Folder("closed");
    auto window = std::make_unique<KadrelWindow>(m_texts);
    window->AddRecordings({recording});
    window->SetOutputFolder(out);
    ASSERT_TRUE(window->StartConversion());
    // The window is closed and destroyed while its worker may still be writing; afterwards the
    // output folder may hold only finished .mp4 files.
    window->close();
    window.reset();
    for (const auto& entry : fs::directory_iterator(out.toStdString())) {
        EXPECT_EQ(entry.path().extension(), ".mp4") << "left behind: " << entry.path();
    }
}

TEST_F(KadrelWindowTest, with_no_folder_chosen_the_mp4_goes_beside_the_recording) {
    KadrelWindow window(m_texts);
    window.AddRecordings({Recording("a.rec")});
    // An empty output folder means the MP4 is written next to the recording, here as a.mp4 in the
    // test folder.
    window.SetOutputFolder("");
    EXPECT_TRUE(window.StartConversion());
    ASSERT_TRUE(WaitForEnd(window));
    EXPECT_EQ(window.StateOf(0), RowState::kConverted);
    EXPECT_TRUE(fs::exists(m_dir.File("a.mp4")));
}

// The player hands over its file with the marked stretch: the row names the stretch, and the MP4
// holds just that; the same file without a stretch is a row of its own.
TEST_F(KadrelWindowTest, a_handed_over_stretch_is_listed_and_converted_alone) {
    KadrelWindow window(m_texts);
    const QString recording = Recording("marked.rec");
    // The same file with the same stretch is added twice and then once without a stretch; the
    // first two calls give a single row, and the whole file gets a row of its own, so there are 2
    // rows.
    window.AddRecordings({recording}, ConvertStretch{200, 600});
    window.AddRecordings({recording}, ConvertStretch{200, 600});
    window.AddRecordings({recording});
    ASSERT_EQ(window.RowCount(), 2);
    // The stretch is shown as h:mm:ss.mmm, so 200 ms reads 0:00:00.200 and 600 ms reads
    // 0:00:00.600.
    EXPECT_EQ(window.NameTextOf(0), "marked.rec  from 0:00:00.200 to 0:00:00.600");
    EXPECT_EQ(window.NameTextOf(1), "marked.rec");
    window.SetOutputFolder(Folder("stretch"));
    ASSERT_TRUE(window.StartConversion());
    ASSERT_TRUE(WaitForEnd(window));
    EXPECT_EQ(window.StateOf(0), RowState::kConverted);
    // The file name carries both ends of the stretch in whole seconds as h-mm-ss; 200 ms and 600
    // ms both round down to 0-00-00.
    EXPECT_TRUE(fs::exists(m_dir.File("stretch/marked_0-00-00_0-00-00.mp4")));
    EXPECT_TRUE(fs::exists(m_dir.File("stretch/marked.mp4")));
}

// Each choice of what to write gives its files, and a manifest beside them that lists them.
TEST_F(KadrelWindowTest, writes_the_chosen_formats_with_a_manifest_beside_them) {
    const QString recording = Recording("chosen.rec");
    const struct {
        const char* folder;
        // Going by the files each case expects, the first member asks for the native copy (.rec)
        // and the second for the MP4.
        ExportFormats formats;
        std::vector<std::string> files;
    } cases[] = {
        {"mp4", {false, true}, {"chosen_0-00-00_0-00-00.manifest.json", "chosen_0-00-00_0-00-00.mp4"}},
        {"native", {true, false}, {"chosen_0-00-00_0-00-00.manifest.json", "chosen_0-00-00_0-00-00.rec"}},
        {"both", {true, true},
         {"chosen_0-00-00_0-00-00.manifest.json", "chosen_0-00-00_0-00-00.mp4", "chosen_0-00-00_0-00-00.rec"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        // Each case gets a fresh window and folder, so rows and files from an earlier case cannot
        // carry over.
        KadrelWindow window(m_texts);
        window.AddRecordings({recording}, ConvertStretch{200, 600});
        window.SetOutputFolder(Folder(c.folder));
        window.SetFormats(c.formats);
        ASSERT_TRUE(window.StartConversion());
        ASSERT_TRUE(WaitForEnd(window));
        EXPECT_EQ(window.StateOf(0), RowState::kConverted) << window.StatusTextOf(0).toStdString();
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(m_dir.File(c.folder))) files.push_back(entry.path().filename());
        std::sort(files.begin(), files.end());
        // The names are compared sorted, so the folder must hold exactly these files, manifest
        // included, and nothing else.
        EXPECT_EQ(files, c.files);
    }
}

// Files dropped on the window join the list; a drop while converting is refused.
TEST_F(KadrelWindowTest, dropped_files_join_the_list) {
    KadrelWindow window(m_texts);
    const QString recording = Recording("dropped.rec");
    // Sends a drag-enter and then a drop, each carrying one local file URL, at a point inside the
    // window, in the order a real drag would deliver them.
    auto drop = [&window](const QString& path) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(20, 60), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &enter);
        QDropEvent event(QPointF(20, 60), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &event);
    };
    drop(recording);
    ASSERT_EQ(window.RowCount(), 1);
    ASSERT_TRUE(window.StartConversion());
    // The clip is dropped while the conversion runs; the row count stays at 1, so the drop was
    // refused.
    drop(QString::fromStdString(m_clip));
    EXPECT_EQ(window.RowCount(), 1);
    ASSERT_TRUE(WaitForEnd(window));
    EXPECT_EQ(window.StateOf(0), RowState::kConverted);
}

}  // namespace
