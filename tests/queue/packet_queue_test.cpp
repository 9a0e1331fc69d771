/*
 * Tests CPacketQueue, the bounded queue that passes packets between a producer and its consumers.
 * Single-threaded tests check what Put, Get, IsFull, WaitForRoom and FlushQueue return at the
 * edges, the ring's order across its wrap, and that packets and payloads are freed. Threaded tests
 * check that a waiting Get wakes on Put, that Abort wakes both kinds of waiter, and that one or
 * two consumers get every packet exactly once. The helpers make packets that carry a sequence
 * number in pts, so order and identity can be checked on the way out.
 */
#include "engine/packet_queue.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <vector>

#include "platform/sync.h"

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/buffer.h>
}

namespace {

// Taken from the queue itself, so the tests follow any change in its size.
constexpr int kCapacity = CPacketQueue::PQ_CAPACITY;

// A container packet carrying a sequence number in its pts.
AVPacket* NumberedPacket(int64_t number) {
    AVPacket* packet = av_packet_alloc();
    packet->pts = number;
    return packet;
}

// A packet with a counted payload, as both inputs hand them out.
AVPacket* PacketWithPayload(int64_t number) {
    AVPacket* packet = NumberedPacket(number);
    // If the payload cannot be allocated, the packet is freed and null is returned, which the next
    // Put or ASSERT_NE then rejects.
    if (av_new_packet(packet, 64) < 0) av_packet_free(&packet);
    return packet;
}

void PutNumbered(CPacketQueue& queue, int64_t first, int count) {
    // ASSERT_EQ in a void helper ends only the helper; the calling test goes on after a failed
    // Put.
    for (int i = 0; i < count; ++i) ASSERT_EQ(queue.Put(NumberedPacket(first + i)), 1) << "packet " << first + i;
}

// Takes count packets and checks they carry first, first + 1, ...
void ExpectNumbered(CPacketQueue& queue, int64_t first, int count) {
    for (int i = 0; i < count; ++i) {
        AVPacket* packet = nullptr;
        // A wait of 0 means Get must not block: the packet must already be queued.
        ASSERT_EQ(queue.Get(&packet, 0), 1) << "packet " << first + i;
        EXPECT_EQ(packet->pts, first + i);
        av_packet_free(&packet);
    }
}

}  // namespace

TEST(PacketQueue, EmptyQueueIsNotFullAndGetWithoutWaitFails) {
    CPacketQueue queue;
    EXPECT_EQ(queue.IsFull(), 0);
    // A non-null value is planted so the test can see a failed Get clear the pointer.
    AVPacket* packet = reinterpret_cast<AVPacket*>(0x1);
    EXPECT_EQ(queue.Get(&packet, 0), 0);
    EXPECT_EQ(packet, nullptr);
}

TEST(PacketQueue, GetTimesOutOnAnEmptyQueue) {
    CPacketQueue queue;
    AVPacket* packet = nullptr;
    EXPECT_EQ(queue.Get(&packet, 30), 0);
}

TEST(PacketQueue, NullArgumentsAreRefused) {
    CPacketQueue queue;
    EXPECT_EQ(queue.Put(nullptr), 0);
    EXPECT_EQ(queue.IsFull(), 0);
    // A packet is queued so a refused Get would have something to take by mistake.
    PutNumbered(queue, 1, 1);
    EXPECT_EQ(queue.Get(nullptr, 0), 0);
    ExpectNumbered(queue, 1, 1);  // the refused Get took nothing
}

TEST(PacketQueue, FullQueueRefusesThePutAfterTheLastSlotAndKeepsItsPackets) {
    CPacketQueue queue;
    PutNumbered(queue, 0, kCapacity);
    EXPECT_EQ(queue.IsFull(), 1);
    EXPECT_FALSE(queue.WaitForRoom(0));

    AVPacket* extra = NumberedPacket(999);
    EXPECT_EQ(queue.Put(extra), 0);
    av_packet_free(&extra);  // a refused packet stays with the caller

    // Every packet comes out, in the order it was put.
    ExpectNumbered(queue, 0, kCapacity);
    EXPECT_EQ(queue.IsFull(), 0);
}

TEST(PacketQueue, GetFreesASlotForTheNextPut) {
    CPacketQueue queue;
    PutNumbered(queue, 0, kCapacity);
    // With capacity 200, taking packet 0 makes room for packet 200, and 1 to 200 then come out in
    // order.
    ExpectNumbered(queue, 0, 1);
    EXPECT_TRUE(queue.WaitForRoom(0));
    EXPECT_EQ(queue.IsFull(), 0);
    PutNumbered(queue, kCapacity, 1);
    EXPECT_EQ(queue.IsFull(), 1);
    ExpectNumbered(queue, 1, kCapacity);
}

TEST(PacketQueue, PacketsKeepTheirOrderAcrossTheWrapFromLastSlotToFirst) {
    CPacketQueue queue;
    // Putting and taking 150 first moves the queue's start into the middle of the ring, so the
    // next kCapacity puts cross its end.
    PutNumbered(queue, 0, 150);
    ExpectNumbered(queue, 0, 150);
    PutNumbered(queue, 150, kCapacity);  // slots 151..200, then 1..150
    EXPECT_EQ(queue.IsFull(), 1);
    ExpectNumbered(queue, 150, kCapacity);
    AVPacket* packet = nullptr;
    EXPECT_EQ(queue.Get(&packet, 0), 0);
}

TEST(PacketQueue, FlushEmptiesTheQueueAndTheNextPutComesOutFirst) {
    CPacketQueue queue;
    for (int i = 0; i < 120; ++i) ASSERT_EQ(queue.Put(PacketWithPayload(i)), 1);
    EXPECT_EQ(queue.FlushQueue(), 1);  // held packets and their payloads are freed
    EXPECT_TRUE(queue.WaitForRoom(0));
    AVPacket* packet = nullptr;
    EXPECT_EQ(queue.Get(&packet, 0), 0);

    // A flushed queue stays usable, and nothing from before the flush comes out ahead of the new
    // packet.
    ASSERT_EQ(queue.Put(NumberedPacket(7)), 1);
    ASSERT_EQ(queue.Get(&packet, 0), 1);
    EXPECT_EQ(packet->pts, 7);
    av_packet_free(&packet);
}

TEST(PacketQueue, FlushAndDestructionReleaseHeldPacketsAndTheirPayloads) {
    // The test keeps a reference to every payload: once the queues have let go, it holds the only one.
    std::vector<AVBufferRef*> payloads;
    const auto put = [&](CPacketQueue& queue, int count) {
        for (int i = 0; i < count; ++i) {
            AVPacket* packet = PacketWithPayload(i);
            ASSERT_NE(packet, nullptr);
            // The extra reference raises each payload's count to 2 while a queue holds the packet.
            payloads.push_back(av_buffer_ref(packet->buf));
            ASSERT_EQ(queue.Put(packet), 1);
        }
    };
    {
        CPacketQueue full;
        put(full, kCapacity);
        CPacketQueue partly;
        put(partly, 10);
        // Three payloads are freed by the flush and the next two by the destructor, so both paths
        // are checked on one queue.
        CPacketQueue flushedThenHeld;
        put(flushedThenHeld, 3);
        ASSERT_EQ(flushedThenHeld.FlushQueue(), 1);
        put(flushedThenHeld, 2);
    }
    ASSERT_EQ(payloads.size(), size_t(kCapacity + 10 + 3 + 2));
    for (AVBufferRef*& payload : payloads) {
        // A count of 1 means only the test's own reference is left.
        EXPECT_EQ(av_buffer_get_ref_count(payload), 1);
        av_buffer_unref(&payload);
    }
}

TEST(PacketQueue, WaitingGetWakesWhenAPacketIsPut) {
    CPacketQueue queue;
    // Starts at -1 so a Get that never returned differs from one that returned 0.
    std::atomic<int> got{-1};
    platform::Thread consumer;
    auto started = std::chrono::steady_clock::now();
    consumer.Start([&] {
        AVPacket* packet = nullptr;
        got = queue.Get(&packet, 10'000);
        av_packet_free(&packet);
    });
    // Lets the consumer start waiting first; if it has not, Get still finds the packet, so the
    // result is the same either way.
    platform::Sleep(20);
    PutNumbered(queue, 1, 1);
    ASSERT_TRUE(consumer.Join(5'000));
    EXPECT_EQ(got.load(), 1);
    // Far below the Get's time-out: the Put woke it rather than the clock.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

TEST(PacketQueue, EachPacketComesOutWithTheSerialItWasPutWith) {
    CPacketQueue queue;
    // The second argument is the serial stored with the packet, which Get's third argument hands
    // back.
    ASSERT_EQ(queue.Put(NumberedPacket(1), 4), 1);
    ASSERT_EQ(queue.Put(NumberedPacket(2), 5), 1);
    for (int expected : {4, 5}) {
        AVPacket* packet = nullptr;
        int serial = -1;
        ASSERT_EQ(queue.Get(&packet, 0, &serial), 1);
        EXPECT_EQ(serial, expected);
        av_packet_free(&packet);
    }
}

// A stopping session aborts its queues: a consumer waiting for data and a producer waiting for
// room both wake long before their time-outs, and nothing passes afterwards.
TEST(PacketQueue, AbortWakesEveryWaiterAndRefusesWhatFollows) {
    // One queue is empty and one is full, so one thread blocks in Get and the other in
    // WaitForRoom.
    CPacketQueue empty, full;
    PutNumbered(full, 0, kCapacity);
    std::atomic<int> got{-1}, roomFound{-1};
    platform::Thread consumer, producer;
    consumer.Start([&] {
        AVPacket* packet = nullptr;
        // The 600 s time-outs lie far beyond the 30 s join limit, so the join succeeds only if
        // Abort ends the waits.
        got = empty.Get(&packet, 600'000);
        av_packet_free(&packet);
    });
    producer.Start([&] { roomFound = full.WaitForRoom(600'000) ? 1 : 0; });
    empty.Abort();
    full.Abort();
    ASSERT_TRUE(platform::JoinAll({&consumer, &producer}, 30'000));
    EXPECT_EQ(got.load(), 0);
    EXPECT_EQ(roomFound.load(), 0);
    AVPacket* packet = NumberedPacket(1);
    EXPECT_EQ(empty.Put(packet), 0);
    av_packet_free(&packet);
    // After Abort, Get returns 0 even though the full queue still holds its packets.
    EXPECT_EQ(full.Get(&packet, 0), 0);
}

// The read thread and a decoder thread at full speed: every packet arrives once, in order.
TEST(PacketQueue, OneProducerAndOneConsumerPassEveryPacketInOrder) {
    // Many times the capacity, so the producer fills the queue and has to wait for room again and
    // again.
    constexpr int kPackets = 20'000;
    CPacketQueue queue;
    std::vector<int64_t> received;
    received.reserve(kPackets);
    platform::Thread producer, consumer;
    producer.Start([&] {
        for (int i = 0; i < kPackets;) {
            AVPacket* packet = NumberedPacket(i);
            while (queue.Put(packet) == 0) queue.WaitForRoom(100);  // as the read thread does
            // The counter moves on only after Put accepts the packet; until then the same packet,
            // still owned by the producer, is retried.
            ++i;
        }
    });
    consumer.Start([&] {
        int idleGets = 0;
        // idleGets is never reset, so after 100 empty Gets in total (up to about 10 s of waiting)
        // the consumer stops instead of hanging.
        while (int(received.size()) < kPackets && idleGets < 100) {
            AVPacket* packet = nullptr;
            if (queue.Get(&packet, 100) == 0) {
                ++idleGets;
                continue;
            }
            received.push_back(packet->pts);
            av_packet_free(&packet);
        }
    });
    ASSERT_TRUE(producer.Join(60'000));
    ASSERT_TRUE(consumer.Join(60'000));
    ASSERT_EQ(int(received.size()), kPackets);
    for (int i = 0; i < kPackets; ++i) ASSERT_EQ(received[i], i);
}

// The video thread also takes from the audio queue: two consumers never get the same packet.
TEST(PacketQueue, TwoConsumersShareThePacketsWithoutDuplicates) {
    constexpr int kPackets = 10'000;
    CPacketQueue queue;
    std::vector<std::atomic<int>> seen(kPackets);
    std::atomic<bool> producing{true};
    platform::Thread producer, first, second;
    auto consume = [&] {
        while (true) {
            AVPacket* packet = nullptr;
            if (queue.Get(&packet, 20) == 0) {
                // A consumer stops only after a timed-out Get once the producer has finished, so
                // packets can be left behind; the drain below counts them.
                if (!producing) return;
                continue;
            }
            ++seen[packet->pts];
            av_packet_free(&packet);
        }
    };
    producer.Start([&] {
        for (int i = 0; i < kPackets;) {
            AVPacket* packet = NumberedPacket(i);
            while (queue.Put(packet) == 0) queue.WaitForRoom(100);
            ++i;
        }
        producing = false;
    });
    first.Start(consume);
    second.Start(consume);
    ASSERT_TRUE(platform::JoinAll({&producer, &first, &second}, 60'000));
    AVPacket* leftover = nullptr;
    while (queue.Get(&leftover, 0)) {
        ++seen[leftover->pts];
        av_packet_free(&leftover);
    }
    // Exactly one: a lost packet reads 0 and a duplicate reads 2.
    for (int i = 0; i < kPackets; ++i) ASSERT_EQ(seen[i].load(), 1) << "packet " << i;
}
