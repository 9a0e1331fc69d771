// The recorder's clock: which stamps read as dates, how a clock time is shown and written, what
// the go-to text means, and how a clock set back inside a file maps positions and go-to times.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "engine/record/record_timeline.h"
#include "engine/recorded_clock.h"

namespace {

// The zone of the process, for the cases that show local time; put back afterwards.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone) {
        if (const char* old = std::getenv("TZ")) m_old = old, m_hadOld = true;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneScope() {
        if (m_hadOld) setenv("TZ", m_old.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::string m_old;
    bool m_hadOld = false;
};

constexpr int64_t kDec10At10h = 1'765'360'800'000;  // 2025-12-10 10:00:00 UTC

TEST(RecordedClockTest, stamps_in_the_date_range_give_a_date_and_smaller_ones_a_time_of_day) {
    struct Case {
        uint64_t stampMs;
        ClockKind kind;
        int64_t startMs;
    } cases[] = {
        {kDec10At10h, ClockKind::DateTime, kDec10At10h},
        {uint64_t(kEarliestDateStampMs), ClockKind::DateTime, kEarliestDateStampMs},
        {uint64_t(kEarliestDateStampMs) - 1, ClockKind::TimeOfDay, (kEarliestDateStampMs - 1) % 86'400'000},
        {uint64_t(kLatestDateStampMs), ClockKind::TimeOfDay, 0},
        {36'005'000, ClockKind::TimeOfDay, 36'005'000},  // 10:00:05 as a time of day
    };
    for (const Case& c : cases) {
        const RecordedClock clock = ClockFromRecorderStamp(c.stampMs);
        EXPECT_EQ(clock.kind, c.kind) << c.stampMs;
        EXPECT_EQ(clock.startMs, c.startMs) << c.stampMs;
    }
}

TEST(RecordedClockTest, shows_the_local_zone_with_its_offset_or_utc) {
    ZoneScope zone("CET-1");  // one hour east of UTC, no summer time
    const RecordedClock date{ClockKind::DateTime, kDec10At10h};
    EXPECT_EQ(FormatClockAt(date, 5'250, ClockZone::Local), "2025-12-10 11:00:05");
    EXPECT_EQ(FormatClockAt(date, 5'250, ClockZone::Utc, true), "2025-12-10 10:00:05.250");
    EXPECT_EQ(FormatClockIso8601(date, 5'250, ClockZone::Local), "2025-12-10T11:00:05.250+01:00");
    EXPECT_EQ(FormatClockIso8601(date, 5'250, ClockZone::Utc), "2025-12-10T10:00:05.250Z");
    // Past midnight the date moves on.
    EXPECT_EQ(FormatClockAt(date, 13 * 3'600'000, ClockZone::Local), "2025-12-11 00:00:00");

    const RecordedClock dayOnly{ClockKind::TimeOfDay, 86'399'000};
    EXPECT_EQ(FormatClockAt(dayOnly, 0, ClockZone::Local), "23:59:59");
    EXPECT_EQ(FormatClockAt(dayOnly, 2'000, ClockZone::Utc), "00:00:01");
    EXPECT_EQ(FormatClockIso8601(dayOnly, 2'000, ClockZone::Local), "00:00:01.000");
    EXPECT_EQ(FormatClockAt(RecordedClock{}, 0, ClockZone::Local), "");
    EXPECT_EQ(FormatUtcOffset(-330), "-05:30");
}

TEST(RecordedClockTest, go_to_text_becomes_a_position) {
    ZoneScope zone("CET-1");
    const RecordedClock date{ClockKind::DateTime, kDec10At10h};  // 11:00:00 local at position 0
    const RecordedClock nightShift{ClockKind::TimeOfDay, 23 * 3'600'000};
    const int64_t hour = 3'600'000;
    struct Case {
        const char* text;
        RecordedClock clock;
        ClockZone zone;
        int64_t expectedMs;
    } cases[] = {
        {"11:00:05", date, ClockZone::Local, 5'000},
        {" 2025-12-10 11:30:00 ", date, ClockZone::Local, 30 * 60'000},
        {"2025-12-10T10:30:00", date, ClockZone::Utc, 30 * 60'000},
        {"11:00:05.5", date, ClockZone::Local, 5'500},
        {"00:30", nightShift, ClockZone::Local, hour + 30 * 60'000},  // after midnight
        {"+1:30", date, ClockZone::Local, 90'000},
        {"+90", date, ClockZone::Local, 90'000},
        {"+1:00:00", date, ClockZone::Local, hour},
        {"1:30", RecordedClock{}, ClockZone::Local, 90'000},  // no clock: an offset
        // Before the start, beyond the end, or not a time at all.
        {"2025-12-10 10:59:59", date, ClockZone::Local, -1},
        {"2025-12-10 13:00:01", date, ClockZone::Local, -1},
        {"10:59", date, ClockZone::Local, -1},  // a day later, beyond the end
        {"+2:01:00", date, ClockZone::Local, -1},
        {"11:61:00", date, ClockZone::Local, -1},
        {"2025-12-10 11:00", nightShift, ClockZone::Local, -1},  // no date to compare with
        {"soon", date, ClockZone::Local, -1},
        {"", date, ClockZone::Local, -1},
        {"+1:30x", date, ClockZone::Local, -1},
        {"2025-12-10T10:30:00Z", date, ClockZone::Local, 30 * 60'000},  // its own zone wins
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseGoToTarget(c.text, c.clock, c.zone, 2 * hour), c.expectedMs) << '"' << c.text << '"';
    }
}

// A recording from 11:00 local whose clock is set back an hour at position 30 min (11:30 becomes
// 10:30) and back 5 s more at 90 min, 2 h 10 min long: it reads 11:00-11:30, then 10:30-11:29:55,
// then 11:29:55-12:09:55.
RecordedClock SetBackTwice(ClockKind kind) {
    RecordedClock clock{kind, kind == ClockKind::DateTime ? kDec10At10h : 11 * 3'600'000};
    clock.jumps = {{30 * 60'000, -3'600'000}, {90 * 60'000, -5'000}};
    return clock;
}

TEST(RecordedClockTest, a_clock_set_back_shows_the_jump_at_its_position_and_what_it_was_set_from) {
    ZoneScope zone("CET-1");
    const RecordedClock clock = SetBackTwice(ClockKind::DateTime);
    const int64_t minute = 60'000;
    struct Case {
        int64_t positionMs;
        const char* shown;
    } cases[] = {
        {0, "2025-12-10 11:00:00"},
        {30 * minute - 1'000, "2025-12-10 11:29:59"},
        {30 * minute, "2025-12-10 10:30:00"},  // the first frame after the jump
        {90 * minute - 1'000, "2025-12-10 11:29:59"},
        {90 * minute, "2025-12-10 11:29:55"},
        {130 * minute, "2025-12-10 12:09:55"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatClockAt(clock, c.positionMs, ClockZone::Local), c.shown) << c.positionMs;
    EXPECT_EQ(FormatClockAt(clock.WithoutJumpAt(30 * minute), 30 * minute, ClockZone::Local), "2025-12-10 11:30:00");
    EXPECT_EQ(FormatClockAt(clock.WithoutJumpAt(90 * minute), 90 * minute, ClockZone::Local), "2025-12-10 11:30:00");
}

// A time the clock passed twice names both moments, in the file's order; one it passed once names
// one, whichever stretch of the clock holds it.
TEST(RecordedClockTest, go_to_a_time_the_clock_passed_twice_names_both_moments) {
    ZoneScope zone("CET-1");
    const int64_t minute = 60'000;
    const int64_t duration = 130 * minute;
    using Moments = std::vector<int64_t>;
    struct Case {
        const char* text;
        ClockKind kind;
        Moments expected;
    } cases[] = {
        {"11:15:00", ClockKind::DateTime, {15 * minute, 75 * minute}},
        {"2025-12-10 11:15", ClockKind::DateTime, {15 * minute, 75 * minute}},
        {"11:15:00", ClockKind::TimeOfDay, {15 * minute, 75 * minute}},
        {"10:45:00", ClockKind::DateTime, {45 * minute}},  // only after the jump
        {"11:35:00", ClockKind::DateTime, {95 * minute + 5'000}},  // only in the last stretch
        {"11:29:57", ClockKind::DateTime, {29 * minute + 57'000, 89 * minute + 57'000, 90 * minute + 2'000}},
        {"+0:45:00", ClockKind::DateTime, {45 * minute}},  // an offset is one moment
        {"12:15:00", ClockKind::DateTime, {}},  // never shown
        {"10:15:00", ClockKind::DateTime, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseGoToTargets(c.text, SetBackTwice(c.kind), ClockZone::Local, duration), c.expected) << c.text;
        EXPECT_EQ(ParseGoToTarget(c.text, SetBackTwice(c.kind), ClockZone::Local, duration),
                  c.expected.empty() ? -1 : c.expected.front())
            << c.text;
    }
}

// The file's own timeline from the recorder's stamps (ms), frame by frame: it follows the stamps
// forward, over midnight and over a gap, and where a stream's stamps step back it goes on by that
// stream's frame interval while the clock's step is reported.
TEST(RecordTimelineTest, follows_stamps_forward_and_steps_on_at_the_frames_pace_where_the_clock_is_set_back) {
    const int64_t day = 86'400'000, hour = 3'600'000;
    struct Frame {
        uint64_t stampMs;
        bool audio;
        int64_t timelineMs;
        int64_t clockStepMs;
    };
    struct Case {
        const char* name;
        std::vector<Frame> frames;
    } cases[] = {
        {"steady", {{1000, false, 1000, 0}, {1040, false, 1040, 0}, {1020, true, 1020, 0}, {1080, false, 1080, 0}}},
        {"over midnight", {{uint64_t(day - 40), false, day - 40, 0}, {0, false, day, 0}, {40, false, day + 40, 0}}},
        {"a gap forward stays", {{1000, false, 1000, 0}, {1040, false, 1040, 0}, {601'040, false, 601'040, 0}}},
        {"set back an hour",
         {{2 * hour, false, 2 * hour, 0},
          {2 * hour + 40, false, 2 * hour + 40, 0},
          {2 * hour + 20, true, 2 * hour + 20, 0},
          {hour + 80, false, 2 * hour + 80, -hour},  // follows by the pictures' 40 ms
          {hour + 60, true, 2 * hour + 60, 0},      // sound follows the new clock
          {hour + 120, false, 2 * hour + 120, 0}}},
        {"a correction of 3 s",
         {{10'000, false, 10'000, 0}, {10'100, false, 10'100, 0}, {7'200, false, 10'200, -3'000}, {7'300, false, 10'300, 0}}},
        // Each stream stays on its own pace: the pictures, a little behind the sound's new clock, step too.
        {"sound meets the step first",
         {{5'000, false, 5'000, 0}, {4'980, true, 4'980, 0}, {5'000, true, 5'000, 0}, {2'020, true, 5'020, -3'000},
          {1'990, false, 5'040, -50}}},
        {"set back over midnight", {{30'000, false, 30'000, 0}, {30'040, false, 30'040, 0},
                                    {uint64_t(day - hour + 30'080), false, 30'080, -hour}}},
    };
    for (const Case& c : cases) {
        RecordTimeline timeline;
        for (size_t i = 0; i < c.frames.size(); ++i) {
            const Frame& frame = c.frames[i];
            EXPECT_EQ(timeline.Next(frame.stampMs, frame.audio), frame.timelineMs) << c.name << " frame " << i;
            EXPECT_EQ(timeline.LastClockStepMs(), frame.clockStepMs) << c.name << " frame " << i;
        }
    }
}

// After a seek the timeline goes on from the key frame's place, on the clock as it runs there.
TEST(RecordTimelineTest, continues_from_a_seek_on_the_clock_as_set_there) {
    const int64_t hour = 3'600'000;
    RecordTimeline timeline;
    timeline.ContinueAt(2 * hour + 1'000);  // a key frame stamped 1 h 1 s, past a jump back of an hour
    EXPECT_EQ(timeline.Next(hour + 1'000, false), 2 * hour + 1'000);
    EXPECT_EQ(timeline.Next(hour + 1'010, true), 2 * hour + 1'010);
    EXPECT_EQ(timeline.Next(hour + 1'040, false), 2 * hour + 1'040);
    EXPECT_EQ(timeline.TimelineShiftMs(), hour);

    RecordTimeline ahead;  // a scan where the walk has not come, with the walk's shift
    ahead.StartNear(2 * hour + 5'000, hour);
    EXPECT_EQ(ahead.Next(hour + 4'000, false), 2 * hour + 4'000);
}

// The converter's --from-clock and --to-clock: ISO 8601, with its zone or in the local one.
TEST(RecordedClockTest, clock_moments_read_as_iso_8601_with_or_without_their_zone) {
    ZoneScope zone("CET-1CEST,M3.5.0,M10.5.0/3");
    constexpr int64_t kJul1At10h = 1'751'364'000'000;  // 2025-07-01 10:00:00 UTC
    struct Case {
        const char* text;
        int64_t expectedMs;  // -1: not a moment
    } cases[] = {
        {"2025-12-10T11:00:05", kDec10At10h + 5'000},  // local: winter, +01:00
        {"2025-12-10 11:00:05", kDec10At10h + 5'000},
        {"2025-12-10T11:00", kDec10At10h},
        {"2025-07-01T12:00:00", kJul1At10h},  // local: summer, +02:00
        {"2025-12-10T10:00:05Z", kDec10At10h + 5'000},
        {"2025-12-10T10:00:05.25Z", kDec10At10h + 5'250},
        {"2025-12-10T12:00:05+02:00", kDec10At10h + 5'000},
        {"2025-12-10T12:00:05+0200", kDec10At10h + 5'000},
        {"2025-12-10T05:00:05-05", kDec10At10h + 5'000},
        {"2025-12-10T04:30:05-05:30", kDec10At10h + 5'000},
        {"11:00:05", -1},  // no date
        {"2025-02-29T10:00:00", -1},
        {"2025-12-10T24:00:00", -1},
        {"2025-12-10T10:00:00+1", -1},
        {"2025-12-10T10:00:00+25:00", -1},
        {"2025-12-10T10:00:00Z later", -1},
        {"yesterday", -1},
        {"", -1},
    };
    for (const Case& c : cases) {
        int64_t epochMs = -1;
        const bool read = ParseClockMoment(c.text, ClockZone::Local, &epochMs);
        EXPECT_EQ(read, c.expectedMs >= 0) << '"' << c.text << '"';
        if (read) {
            EXPECT_EQ(epochMs, c.expectedMs) << '"' << c.text << '"';
        }
    }
    int64_t utcMs = 0;
    ASSERT_TRUE(ParseClockMoment("2025-12-10T10:00:05", ClockZone::Utc, &utcMs));
    EXPECT_EQ(utcMs, kDec10At10h + 5'000);
}

}  // namespace
