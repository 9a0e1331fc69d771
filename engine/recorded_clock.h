#pragma once
// The recorder's clock: when a picture was recorded, as against where it lies in the file. A
// position (ms from the file's start, as the session counts it) becomes a clock time by adding the
// clock at position 0, and the steps of the clock's jumps back up to that position: positions run
// on at the frames' pace where the recorder's clock was set back, so one clock time may name two
// moments. Recorders stamp milliseconds since 1970, so a stamp that reads as a date in a plausible
// range gives the full date and time; a smaller one is a time of day alone. Containers carry their
// start as a creation time. Pure functions of their inputs: any thread.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/record/record_timeline.h"

enum class ClockKind {
    None,       // the file does not say when it was recorded
    DateTime,   // startMs counts ms since 1970-01-01 00:00 UTC
    TimeOfDay,  // startMs counts ms since midnight, in no stated zone
};

// Shown in the computer's time zone, or as UTC by the user's choice. A time of day alone is shown
// as the recorder wrote it either way.
enum class ClockZone { Local, Utc };

struct RecordedClock {
    ClockKind kind = ClockKind::None;
    int64_t startMs = 0;           // the clock at position 0
    std::vector<ClockJump> jumps;  // where the clock was set back, in position order

    RecordedClock() = default;
    RecordedClock(ClockKind clockKind, int64_t clockStartMs) : kind(clockKind), startMs(clockStartMs) {}
    bool IsKnown() const { return kind != ClockKind::None; }
    // The clock at a position; from a jump's position on, the clock shows where it was set to.
    int64_t AtMs(int64_t positionMs) const;
    // The clock as it would run on had it not been set at positionMs: what it showed just before.
    RecordedClock WithoutJumpAt(int64_t positionMs) const;
};

// Stamps between 1990-01-01 and 2100-01-01 (ms since 1970) read as dates.
constexpr int64_t kEarliestDateStampMs = 631'152'000'000;
constexpr int64_t kLatestDateStampMs = 4'102'444'800'000;

// The clock of a recording whose position 0 carries the recorder's stamp stampMs.
RecordedClock ClockFromRecorderStamp(uint64_t stampMs);

// A clock time taken apart, as shown and as written into a snapshot.
struct ClockParts {
    bool hasDate = false;
    int year = 0, month = 0, day = 0;  // when hasDate
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    bool hasOffset = false;            // a date's zone is known: its offset from UTC
    int offsetMinutes = 0;             // east of UTC
};

// False when the clock is unknown.
bool ClockPartsAt(const RecordedClock& clock, int64_t positionMs, ClockZone zone, ClockParts* parts);

// "2025-12-10 10:00:05" or "10:00:05" (with ".123" when withMs); empty when the clock is unknown.
std::string FormatClockAt(const RecordedClock& clock, int64_t positionMs, ClockZone zone, bool withMs = false);
// As the window shows it: FormatClockAt, with " UTC" after a date shown in UTC.
std::string FormatShownClockAt(const RecordedClock& clock, int64_t positionMs, ClockZone zone);
// ISO 8601: "2025-12-10T10:00:05.123+01:00" ("Z" in UTC); a time of day alone is "10:00:05.123".
// Empty when the clock is unknown.
std::string FormatClockIso8601(const RecordedClock& clock, int64_t positionMs, ClockZone zone);
// "+01:00", "-05:30", or "Z" for UTC itself.
std::string FormatUtcOffset(int offsetMinutes);

// A moment of the recorders' clocks as ISO 8601 writes it: a date and a time of day
// ("2025-12-10T10:00:05"; a space for the "T", the seconds and ".fff" may be left out) with its
// zone ("Z", "+01:00", "+0100", "-05") or without one, read in zone. *epochMs counts ms since 1970;
// false when the text is not such a moment. The go-to dialog reads its clock texts the same way.
bool ParseClockMoment(const std::string& text, ClockZone zone, int64_t* epochMs);

// What a user typed to go to a moment, as positions in ms from the file's start: a clock time
// ("10:00:05", "2025-12-10 10:00:05", "2025-12-10T10:00:05", a date and time with its zone
// "2025-12-10T09:00:05Z") when the clock is known, or an offset
// from the start ("+1:30", "+90", "+1:02:03"; without the "+" too when the clock is unknown).
// A time of day alone is taken on the first day of the recording at or after its start, so a
// recording that runs past midnight reaches its morning. A clock time the recorder's clock passed
// more than once (it was set back) gives each moment, in the file's order: between two jumps the
// clock runs on, and each stretch of it that holds the time gives its first moment there. Empty
// when the text is not understood or names no moment between 0 and durationMs.
std::vector<int64_t> ParseGoToTargets(const std::string& text, const RecordedClock& clock, ClockZone zone,
                                      int64_t durationMs);
// The first of those moments; -1 when there is none.
int64_t ParseGoToTarget(const std::string& text, const RecordedClock& clock, ClockZone zone, int64_t durationMs);
