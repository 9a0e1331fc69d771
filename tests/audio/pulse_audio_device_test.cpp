/*
 * Exercises PulseAudioDevice from end to end. Blocks are written with a tag, and each tag must
 * come back through the done callback in write order once played. Reset and Close must hand
 * pending blocks back at once. DoneLog appends tags under a mutex while the test thread polls
 * copies of them, and WaitForCount polls against a deadline instead of blocking. Each test opens a
 * 48 kHz stereo device, writes tone blocks from Block, and checks the tags and PlayedMs, which
 * reads -1 after Close.
 */
#include "platform/pulse_audio_device.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "platform/sync.h"
#include "tests/audio/audio_test_support.h"

using namespace platform;

namespace {

// Collects done notifications as the device's thread delivers them.
class DoneLog {
public:
    // The lambda captures this, so the log must outlive the device's last callback; each test
    // declares the log before the device, so the device is destroyed first.
    AudioDevice::BlockDone Callback() {
        return [this](uintptr_t tag) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_tags.push_back(tag);
        };
    }
    // Returns a copy taken under the lock, so the caller can compare it while the device keeps
    // appending.
    std::vector<uintptr_t> Tags() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_tags;
    }
    bool WaitForCount(size_t count, uint32_t timeoutMs) {
        // Polls every 5 ms until count tags have arrived or timeoutMs has passed. The last line
        // reads the tags again, so a block that finishes right at the deadline still counts.
        const uint64_t endMs = TickMs64() + timeoutMs;
        while (Tags().size() < count && TickMs64() < endMs) Sleep(5);
        return Tags().size() >= count;
    }

private:
    std::mutex m_mutex;
    std::vector<uintptr_t> m_tags;
};

// 48000 Hz, 2 channels; Block builds its PCM with the same rate and channel count, so the bytes
// written match what the device was opened for.
const PcmFormat kDeviceStereo48k{48000, 2};

// ms milliseconds of tone in the device's format, so the block's length in bytes follows from ms
// alone.
std::vector<uint8_t> Block(uint32_t ms) { return ToneBlock(Pcm16(48000, 2), ms); }

}  // namespace

// Four 40 ms blocks, 160 ms in all. Only 100 ms of clock is required because the server holds back
// its sink latency.
TEST(PulseAudioDevice, ReportsEveryBlockDoneInWriteOrderOncePlayed) {
    DoneLog log;
    PulseAudioDevice device;
    ASSERT_TRUE(device.Open(kDeviceStereo48k, log.Callback()));
    const auto block = Block(40);
    for (uintptr_t tag = 10; tag < 14; ++tag)
        ASSERT_TRUE(device.Write(block.data(), block.size(), tag));

    // Ten seconds is far beyond the 160 ms of audio, so a slow server does not fail the test.
    ASSERT_TRUE(log.WaitForCount(4, 10000));
    EXPECT_EQ(log.Tags(), (std::vector<uintptr_t>{10, 11, 12, 13}));
    // All four blocks went through the server's clock (less its short sink latency).
    EXPECT_GE(device.PlayedMs(), 100);
    device.Close();
    // Once closed, the device has no clock to report and answers -1.
    EXPECT_EQ(device.PlayedMs(), -1);
}

// Shorter than a PipeWire server's own pre-buffer, which it keeps whatever the stream asks.
TEST(PulseAudioDevice, ABlockShorterThanTheServersPeriodPlaysAlone) {
    // A single 10 ms block with nothing written after it must still be reported done, not held
    // waiting for more data.
    DoneLog log;
    PulseAudioDevice device;
    ASSERT_TRUE(device.Open(kDeviceStereo48k, log.Callback()));
    const auto block = Block(10);
    ASSERT_TRUE(device.Write(block.data(), block.size(), 5));
    ASSERT_TRUE(log.WaitForCount(1, 10000));
}

TEST(PulseAudioDevice, ResetHandsEveryPendingBlockBackAtOnce) {
    DoneLog log;
    PulseAudioDevice device;
    ASSERT_TRUE(device.Open(kDeviceStereo48k, log.Callback()));
    // One-second blocks cannot finish before Reset, so every tag seen just after it was reported
    // by Reset itself before it returned.
    const auto block = Block(1000);
    for (uintptr_t tag = 0; tag < 3; ++tag)
        ASSERT_TRUE(device.Write(block.data(), block.size(), tag));

    device.Reset();
    // Tags are read without waiting, so Reset must deliver all three callbacks, in write order,
    // before it returns.
    EXPECT_EQ(log.Tags(), (std::vector<uintptr_t>{0, 1, 2}));
    // The clock jumped over the three seconds dropped.
    EXPECT_GE(device.PlayedMs(), 3000);
    // The three dropped seconds count as played, and up to 100 ms more may come from playback
    // before the Reset.
    EXPECT_LT(device.PlayedMs(), 3100);
    // Still open, and what comes next plays.
    const auto shortBlock = Block(20);
    ASSERT_TRUE(device.Write(shortBlock.data(), shortBlock.size(), 7));
    ASSERT_TRUE(log.WaitForCount(4, 10000));
    // Tag 7 arriving fourth shows the stream still plays after the Reset.
    EXPECT_EQ(log.Tags().back(), 7u);
}

TEST(PulseAudioDevice, CloseHandsPendingBlocksBackAndRefusesLaterWrites) {
    DoneLog log;
    PulseAudioDevice device;
    ASSERT_TRUE(device.Open(kDeviceStereo48k, log.Callback()));
    const auto block = Block(1000);
    ASSERT_TRUE(device.Write(block.data(), block.size(), 1));
    device.Close();
    // Read without waiting, so Close has already reported tag 1 when it returns.
    EXPECT_EQ(log.Tags(), (std::vector<uintptr_t>{1}));
    EXPECT_FALSE(device.Write(block.data(), block.size(), 2));
    // A second Close on a closed device must return without trouble.
    device.Close();
}
