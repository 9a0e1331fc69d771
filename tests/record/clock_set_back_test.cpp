// A recorder whose clock is set back while it records (the end of summer time: an hour; a time
// server's correction: a few seconds). The file's own timeline goes on at the frames' pace, so
// the duration is the footage's length, packet times rise and seeks land where they are asked to;
// the recorder's clock at a position shows the jump, and the timeline marks it.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/record/record_file.h"
#include "engine/recorded_clock_source.h"
#include "tests/record/camera_recording.h"
#include "tests/record/record_test_times.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

using namespace record_format;
using namespace record_tests;

// Named, as the unity build puts the reader's test files together.
namespace clock_set_back {

constexpr int64_t kSetBackAtMs = 3000;  // into the recording; a key frame's time

struct SetBack {
    const char* name;  // of the case, as the test runner shows it
    int64_t stepMs;
};
const SetBack kSetBacks[] = {{"summer_time_ends", -3'600'000}, {"time_server_corrects", -3'000}};
void PrintTo(const SetBack& setBack, std::ostream* out) { *out << setBack.name; }

struct Packet {
    int stream;
    int64_t pts;
    bool operator==(const Packet&) const = default;
};

void PrintTo(const Packet& packet, std::ostream* out) { *out << "{" << packet.stream << ", " << packet.pts << "}"; }

std::vector<Packet> ReadAll(CRecordFile& file) {
    std::vector<Packet> packets;
    while (AVPacket* packet = file.ReadFrame()) {
        packets.push_back({packet->stream_index, packet->pts});
        av_packet_free(&packet);
    }
    return packets;
}

class ClockSetBackTest : public ::testing::TestWithParam<SetBack> {
protected:
    // Six seconds of a camera with sound, its clock set back from kSetBackAtMs on. What the packets
    // of an intact clock would be is kept: the footage is the same.
    void SetUp() override {
        const camera::Shape shape;
        std::vector<fixtures::RawFrame> frames = camera::Frames(shape);
        for (const fixtures::RawFrame& frame : frames) {
            m_steady.push_back({frame.kind == kKindAudio ? 1 : 0, int64_t(frame.timeMs - shape.startMs)});
        }
        for (fixtures::RawFrame& frame : frames) {
            if (frame.timeMs >= shape.startMs + kSetBackAtMs) frame.timeMs += uint64_t(GetParam().stepMs);
        }
        m_path = dir.File("set-back.rec");
        ASSERT_TRUE(fixtures::WriteBytes(m_path, camera::Make(frames, true).bytes));
        ASSERT_TRUE(m_file.Open(m_path.c_str()));
        ASSERT_TRUE(m_file.WaitIndexComplete(10'000));
    }

    fixtures::TempDir dir;
    std::string m_path;
    CRecordFile m_file;
    std::vector<Packet> m_steady;
};

TEST_P(ClockSetBackTest, the_files_length_and_times_follow_the_frames_while_the_clock_shows_the_jump) {
    EXPECT_EQ(m_file.GetDuration(), uint64_t(m_steady.back().pts)) << "the footage's length";
    std::vector<uint64_t> index;
    for (const auto& entry : m_file.GetSeekIndex()) index.push_back(entry.time);
    EXPECT_EQ(index, (std::vector<uint64_t>{0, 1000, 2000, 3000, 4000, 5000}));
    EXPECT_EQ(ReadAll(m_file), m_steady) << "times rise at the frames' pace over the jump";

    EXPECT_EQ(m_file.GetClockJumps(), (std::vector<ClockJump>{{kSetBackAtMs, GetParam().stepMs}}));
    const RecordedClock clock = RecordingClock(m_file);
    EXPECT_EQ(clock.AtMs(kSetBackAtMs - 20), int64_t(kT0) + kSetBackAtMs - 20);
    EXPECT_EQ(clock.AtMs(kSetBackAtMs), int64_t(kT0) + kSetBackAtMs + GetParam().stepMs);
    EXPECT_EQ(clock.AtMs(5000), int64_t(kT0) + 5000 + GetParam().stepMs);

    const ActivityTimeline timeline = m_file.GetActivity();
    const TimelineSpan mark{TimelineSpanKind::ClockJump, kSetBackAtMs, kSetBackAtMs};
    EXPECT_EQ(std::count(timeline.spans.begin(), timeline.spans.end(), mark), 1);
    EXPECT_EQ(timeline.walkedMs, m_steady.back().pts);
}

// Every seek, to before the jump or after it, goes on as reading from the start would.
TEST_P(ClockSetBackTest, seeks_before_and_after_the_jump_land_on_the_frames_asked_for) {
    const std::vector<Packet> all = ReadAll(m_file);
    const auto from = [&](int64_t keyMs) {
        const auto key = std::find(all.begin(), all.end(), Packet{0, keyMs});
        return std::vector<Packet>(key, all.end());
    };
    struct Case {
        int64_t targetMs;
        bool byIndexInterval;  // the index's own rule, else the session's (key frame at or before)
        int64_t keyMs;
    } cases[] = {
        {2500, false, 2000}, {2999, false, 2000}, {3000, false, 3000}, {4500, false, 4000},
        {2500, true, 2000},  {3500, true, 3000},  {4001, true, 4000},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.byIndexInterval ? m_file.SeekTo(uint64_t(c.targetMs)) : m_file.SeekToKeyFrameAtOrBefore(c.targetMs))
            << c.targetMs;
        EXPECT_EQ(ReadAll(m_file), from(c.keyMs)) << "sought " << c.targetMs;
    }
}

INSTANTIATE_TEST_SUITE_P(SetBacks, ClockSetBackTest, ::testing::ValuesIn(kSetBacks),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace clock_set_back
