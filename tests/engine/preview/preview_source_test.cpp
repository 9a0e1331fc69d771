// Previews of a file's moments: which key frame answers which moment, what the cache keeps, and a
// worker that serves only the newest of the requests waiting for it.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "engine/preview/preview_cache.h"
#include "engine/preview/preview_decoder.h"
#include "engine/preview/preview_source.h"
#include "platform/sync.h"
#include "tests/support/fixtures.h"

namespace {

constexpr uint32_t kAnswerWaitMs = 10'000;

PreviewPicturePtr PictureAt(int64_t keyFrameMs) {
    auto picture = std::make_shared<PreviewPicture>();
    picture->keyFrameMs = keyFrameMs;
    return picture;
}

TEST(PreviewCache, AnswersOnlyMomentsKnownToShareAKeyFrame) {
    CPreviewCache cache(8);
    cache.Store(1500, PictureAt(1000));
    cache.Store(2000, PictureAt(2000));
    struct Case {
        int64_t atMs;
        int64_t keyFrameMs;  // -1: not known without reading the file
    };
    const std::vector<Case> cases = {
        {999, -1},   // before the first key frame known
        {1000, 1000}, {1500, 1000},
        {1501, -1},  // a key frame may lie between 1500 and 2000
        {2000, 2000}, {2001, -1},
    };
    for (const Case& c : cases) {
        const PreviewPicturePtr found = cache.Find(c.atMs);
        EXPECT_EQ(found ? found->keyFrameMs : -1, c.keyFrameMs) << c.atMs;
    }
    // The same key frame found for a later moment widens what it answers.
    cache.Store(1800, cache.FindKeyFrame(1000));
    ASSERT_TRUE(cache.Find(1700));
    EXPECT_EQ(cache.Find(1700)->keyFrameMs, 1000);
}

TEST(PreviewCache, KeepsAtMostItsCapacityForgettingTheLeastRecentlyUsed) {
    CPreviewCache cache(2);
    cache.Store(0, PictureAt(0));
    cache.Store(1000, PictureAt(1000));
    ASSERT_TRUE(cache.Find(0));  // 1000 is now the least recently used
    cache.Store(2000, PictureAt(2000));
    EXPECT_EQ(cache.Size(), 2u);
    EXPECT_TRUE(cache.FindKeyFrame(0));
    EXPECT_FALSE(cache.FindKeyFrame(1000));
    EXPECT_TRUE(cache.FindKeyFrame(2000));
}

TEST(PreviewSize, FitsTheBoxWithThePicturesAspect) {
    struct Case {
        int width, height, aspectNum, aspectDen;
        PreviewSize expected;
    };
    const std::vector<Case> cases = {
        {1920, 1080, 1, 1, {240, 135}},
        {1080, 1920, 0, 1, {135, 240}},  // upright; no sample aspect known
        {720, 576, 16, 15, {240, 180}},  // PAL 4:3 from non-square samples
        {4000, 10, 1, 1, {240, 1}},      // never a side of 0
        {0, 1080, 1, 1, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitPreviewSize(c.width, c.height, c.aspectNum, c.aspectDen, 240, 240), c.expected) << c.width;
}

// A file of four seconds at 25 pictures a second with a key frame every second.
std::string MakeFile(const fixtures::TempDir& dir, bool recording) {
    fixtures::ClipOptions clip;
    clip.seconds = 4;
    const std::string input = fixtures::MakeClip(dir, "source", clip);
    if (!recording || input.empty()) return input;
    fixtures::RecordingOptions options;
    options.reencode = true;
    return fixtures::MakeRecording(dir, input, "source.rec", options);
}

// The answers a source gives, as its worker hands them over; `gate`, when closed, holds the
// worker in its hand-over until the test opens it.
struct Answers {
    platform::Event ready{platform::ResetKind::Automatic, false};
    platform::Event gate{platform::ResetKind::Manual, true};
    std::atomic<int> count{0};

    std::function<void()> Callback() {
        return [this] {
            ++count;
            ready.Set();
            gate.Wait(kAnswerWaitMs);
        };
    }
};

PreviewAnswer AwaitAnswer(CPreviewSource& source, Answers& answers) {
    for (;;) {
        if (std::optional<PreviewAnswer> answer = source.TakeAnswer()) return *answer;
        if (!answers.ready.Wait(kAnswerWaitMs)) return PreviewAnswer{-1, nullptr};
    }
}

class PreviewSourceTest : public testing::TestWithParam<bool> {};

TEST_P(PreviewSourceTest, ShowsTheKeyFrameAtOrBeforeTheMomentAndKeepsIt) {
    fixtures::TempDir dir;
    const std::string path = MakeFile(dir, GetParam());
    ASSERT_FALSE(path.empty());
    Answers answers;
    CPreviewSource source(path, answers.Callback());

    EXPECT_FALSE(source.Request(1500)) << "nothing is known before the worker has read the file";
    const PreviewAnswer first = AwaitAnswer(source, answers);
    EXPECT_EQ(first.askedMs, 1500);
    ASSERT_TRUE(first.picture);
    EXPECT_EQ(first.picture->keyFrameMs, 1000);
    EXPECT_EQ(first.picture->width, 240);
    EXPECT_EQ(first.picture->height, 180);

    EXPECT_EQ(source.Request(1200), first.picture) << "between the key frame and the moment asked: at once";
    EXPECT_FALSE(source.Request(1900)) << "a key frame might lie after 1500";
    EXPECT_EQ(AwaitAnswer(source, answers).picture, first.picture) << "the same key frame, not decoded again";

    EXPECT_FALSE(source.Request(3999));
    const PreviewAnswer last = AwaitAnswer(source, answers);
    ASSERT_TRUE(last.picture);
    EXPECT_EQ(last.picture->keyFrameMs, 3000);
}

TEST_P(PreviewSourceTest, ANewerRequestReplacesOneStillWaiting) {
    fixtures::TempDir dir;
    const std::string path = MakeFile(dir, GetParam());
    ASSERT_FALSE(path.empty());
    Answers answers;
    CPreviewSource source(path, answers.Callback());
    answers.gate.Reset();
    source.Request(500);
    EXPECT_EQ(AwaitAnswer(source, answers).askedMs, 500);
    // The worker is held handing over its answer: these two wait, the second in place of the first.
    EXPECT_FALSE(source.Request(2500));
    EXPECT_FALSE(source.Request(3500));
    answers.gate.Set();
    const PreviewAnswer newest = AwaitAnswer(source, answers);
    EXPECT_EQ(newest.askedMs, 3500);
    ASSERT_TRUE(newest.picture);
    EXPECT_EQ(newest.picture->keyFrameMs, 3000);
    EXPECT_EQ(answers.count, 2);
}

TEST(PreviewSource, AFileThatCannotBeReadAnswersWithoutAPicture) {
    fixtures::TempDir dir;
    Answers answers;
    CPreviewSource source(dir.File("missing.mp4"), answers.Callback());
    source.Request(0);
    const PreviewAnswer answer = AwaitAnswer(source, answers);
    EXPECT_EQ(answer.askedMs, 0);
    EXPECT_FALSE(answer.picture);
}

INSTANTIATE_TEST_SUITE_P(ContainerAndRecording, PreviewSourceTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "recording" : "container"; });

}  // namespace
