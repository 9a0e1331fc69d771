// Reading camera files off the window's thread: only the latest read asked for answers, on the
// window's thread, and a reader going away stops a read under way instead of waiting it out.

#include <gtest/gtest.h>

#include <QThread>
#include <atomic>

#include "shell/camera_reader.h"
#include "tests/qt_support/qt_test_support.h"

namespace {


CCameraReader::Cameras CamerasNamed(const QString& path) { return {{CameraFile{path, {}, 0, 0, 0}}}; }

// A read that holds, as between two slow files, until it is stopped, so that a test can ask for
// more while it runs. It asks whether it is stopped as often as a read of many small files would,
// and gives up after a deadline so that a reader that never stops it fails the test, not hangs it.
struct HeldRead {
    std::atomic<bool> started{false};
    std::atomic<bool> sawStop{false};

    CCameraReader::Work Work(const QString& path) {
        return [this, path](const ReadStopped& stopped) {
            constexpr uint32_t kBetweenFilesMs = 1;
            constexpr uint64_t kDeadlineMs = 10000;
            started = true;
            platform::Event nextFile(platform::ResetKind::Manual, false);
            const uint64_t giveUpMs = platform::TickMs64() + kDeadlineMs;
            while (!stopped() && platform::TickMs64() < giveUpMs) nextFile.Wait(kBetweenFilesMs);
            sawStop = stopped();
            return CamerasNamed(path);
        };
    }
};

TEST(CameraReader, OnlyTheLatestReadAnswersAndOnTheOwnersThread) {
    CCameraReader reader;
    HeldRead held;
    QStringList answers;
    bool answeredOnOwner = true;
    const auto record = [&](const CCameraReader::Cameras& cameras) {
        answers << cameras.front().front().path;
        answeredOnOwner = answeredOnOwner && QThread::currentThread() == reader.thread();
    };
    reader.Read(held.Work(QStringLiteral("first")), record);
    ASSERT_TRUE(qt_test::PumpUntil([&] { return held.started.load(); }));
    reader.Read([](const ReadStopped&) { return CamerasNamed(QStringLiteral("second")); }, record);
    reader.Read([](const ReadStopped&) { return CamerasNamed(QStringLiteral("third")); }, record);
    EXPECT_TRUE(reader.IsBusy());
    ASSERT_TRUE(qt_test::PumpUntil([&] { return !answers.isEmpty(); }));
    EXPECT_TRUE(held.sawStop) << "the read replaced goes on reading";
    EXPECT_EQ(answers, QStringList{QStringLiteral("third")});
    EXPECT_TRUE(answeredOnOwner);
    EXPECT_FALSE(reader.IsBusy());

    reader.Read([](const ReadStopped&) { return CamerasNamed(QStringLiteral("cancelled")); }, record);
    reader.Cancel();
    reader.Read([](const ReadStopped&) { return CamerasNamed(QStringLiteral("after")); }, record);
    ASSERT_TRUE(qt_test::PumpUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers.back(), QStringLiteral("after"));
}

TEST(CameraReader, GoingAwayStopsAReadUnderWayAndNeverAnswers) {
    HeldRead held;
    bool answered = false;
    {
        CCameraReader reader;
        reader.Read(held.Work(QStringLiteral("held")), [&](const CCameraReader::Cameras&) { answered = true; });
        ASSERT_TRUE(qt_test::PumpUntil([&] { return held.started.load(); }));
    }
    EXPECT_TRUE(held.sawStop);
    qt_test::PumpFor(100);
    EXPECT_FALSE(answered);
}

}  // namespace
