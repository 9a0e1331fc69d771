/*
 * Converts between positions in a file and the recorder's clock, both for display and for what a
 * user types to go to a moment. For display, a position goes through RecordedClock::AtMs (the
 * start plus the steps of the jumps up to it) into ClockPartsAt. That function takes a date apart
 * with the C library in the chosen zone, or a time of day by arithmetic, and the formatters then
 * lay the parts out as text. Typed text is read by TextCursor, either as an offset by
 * ParseDuration or into a TypedClock by ParseClockText. ClockTextToPosition then matches a
 * TypedClock against each stretch between jumps.
 */
#include "engine/recorded_clock.h"

#include <time.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int64_t kDayMs = 86'400'000;

// Rounds toward negative infinity, so a value before 0 still leaves a remainder in [0, divisor).
// For example, FloorDiv(-1, 1000) gives -1, where plain division gives 0.
int64_t FloorDiv(int64_t value, int64_t divisor) {
    const int64_t quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

// Returns false when gmtime_r or localtime_r cannot convert the seconds. The milliseconds come
// from the floored seconds, so epochMs -1 gives second 59 and millisecond 999, not -1.
bool DatePartsAt(int64_t epochMs, ClockZone zone, ClockParts* parts) {
    const time_t seconds = time_t(FloorDiv(epochMs, 1000));
    tm fields{};
    if (!(zone == ClockZone::Utc ? gmtime_r(&seconds, &fields) : localtime_r(&seconds, &fields))) return false;
    parts->hasDate = true;
    parts->year = fields.tm_year + 1900;
    parts->month = fields.tm_mon + 1;
    parts->day = fields.tm_mday;
    parts->hour = fields.tm_hour;
    parts->minute = fields.tm_min;
    parts->second = fields.tm_sec;
    parts->millisecond = int(epochMs - FloorDiv(epochMs, 1000) * 1000);
    parts->hasOffset = true;
    // tm_gmtoff is in seconds east of UTC, so it holds the offset in force at that moment,
    // including summer time.
    parts->offsetMinutes = zone == ClockZone::Utc ? 0 : int(fields.tm_gmtoff / 60);
    return true;
}

void TimeOfDayParts(int64_t dayMs, ClockParts* parts) {
    // Reduces into [0, kDayMs), so -1 becomes 23:59:59.999 and a value past midnight wraps to the
    // next morning.
    const int64_t ms = dayMs - FloorDiv(dayMs, kDayMs) * kDayMs;
    parts->hour = int(ms / 3'600'000);
    parts->minute = int(ms / 60'000 % 60);
    parts->second = int(ms / 1000 % 60);
    parts->millisecond = int(ms % 1000);
}

// A reader of the typed text that steps over numbers and separators.
struct TextCursor {
    const std::string& text;
    size_t at = 0;

    void SkipSpaces() {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    }
    bool Eat(char c) {
        if (at < text.size() && text[at] == c) {
            ++at;
            return true;
        }
        return false;
    }
    // Up to maxDigits digits; false when there is none.
    bool Number(int maxDigits, int64_t* value) {
        const size_t start = at;
        *value = 0;
        // Stops after maxDigits, so "123" read with maxDigits 2 yields 12 and leaves the cursor on
        // the 3.
        while (at < text.size() && at - start < size_t(maxDigits) && std::isdigit(static_cast<unsigned char>(text[at]))) {
            *value = *value * 10 + (text[at++] - '0');
        }
        return at > start;
    }
    bool AtEnd() {
        SkipSpaces();
        return at == text.size();
    }
};

// "[h:]m:ss[.fff]" or plain seconds "ss[.fff]", as ms; -1 when not one.
int64_t ParseDuration(TextCursor& cursor) {
    // Takes at most three colon fields. Only fields after the first must be under 60, so "90"
    // reads as 90 s. For "1:02:03", ms goes 1000, then 62000, then 3723000.
    int64_t fields[3];
    int count = 0;
    do {
        if (count == 3 || !cursor.Number(9, &fields[count])) return -1;
        ++count;
    } while (cursor.Eat(':'));
    int64_t ms = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0 && fields[i] >= 60) return -1;
        ms = ms * 60 + fields[i] * 1000;
    }
    if (cursor.Eat('.')) {
        const size_t start = cursor.at;
        int64_t fraction = 0;
        if (!cursor.Number(3, &fraction)) return -1;
        // Pads the fraction to three digits: ".5" gives 500 ms and ".05" gives 50 ms.
        for (size_t digits = cursor.at - start; digits < 3; ++digits) fraction *= 10;
        ms += fraction;
    }
    return ms;
}

struct TypedClock {
    bool hasDate = false;
    int64_t year = 0, month = 0, day = 0;
    int64_t dayMs = 0;
    bool hasOffset = false;     // the text named its zone
    int64_t offsetMinutes = 0;  // east of UTC
};

bool IsLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int64_t DaysInMonth(int64_t year, int64_t month) {
    constexpr int64_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Callers must pass a month in 1..12, because kDays is indexed by month - 1.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// ISO 8601's zone after a time: "Z", or "+hh:mm", "+hhmm", "+hh" (and "-").
bool ParseZone(TextCursor& cursor, TypedClock* typed) {
    if (cursor.Eat('Z') || cursor.Eat('z')) {
        typed->hasOffset = true;
        return true;
    }
    // Returning true here means no zone was named, and the text after the time must then be at its
    // end. "+01" gives 60, "+0130" gives 90 and "-05:30" gives -330 minutes.
    const bool east = cursor.Eat('+');
    if (!east && !cursor.Eat('-')) return true;  // no zone named
    const size_t start = cursor.at;
    int64_t hours = 0, minutes = 0;
    // The hours need exactly two digits, and the minutes need exactly two once a colon or any
    // digit follows; so "+1" and "+01:3" fail.
    if (!cursor.Number(2, &hours) || cursor.at - start != 2) return false;
    const bool colon = cursor.Eat(':');
    const size_t minutesStart = cursor.at;
    const bool minutesGiven = cursor.Number(2, &minutes);
    if ((colon || minutesGiven) && cursor.at - minutesStart != 2) return false;
    if (hours > 23 || minutes > 59) return false;
    typed->hasOffset = true;
    typed->offsetMinutes = (east ? 1 : -1) * (hours * 60 + minutes);
    return true;
}

bool ParseClockText(TextCursor& cursor, TypedClock* typed) {
    const size_t start = cursor.at;
    int64_t first = 0;
    // A date is taken only when exactly four digits are followed by '-'. Otherwise the cursor
    // rewinds, so "10:00" is read as a time.
    if (cursor.Number(4, &first) && cursor.at - start == 4 && cursor.Eat('-')) {
        typed->hasDate = true;
        typed->year = first;
        if (!cursor.Number(2, &typed->month) || !cursor.Eat('-') || !cursor.Number(2, &typed->day)) return false;
        if (typed->month < 1 || typed->month > 12 || typed->day < 1) return false;
        if (typed->day > DaysInMonth(typed->year, typed->month)) return false;
        if (!cursor.Eat('T')) cursor.SkipSpaces();
    } else {
        cursor.at = start;
    }
    int64_t hour = 0, minute = 0, second = 0, fraction = 0;
    if (!cursor.Number(2, &hour) || !cursor.Eat(':') || !cursor.Number(2, &minute)) return false;
    // Seconds are optional, but a colon after the minutes must be followed by digits.
    if (cursor.Eat(':') && !cursor.Number(2, &second)) return false;
    if (cursor.Eat('.')) {
        const size_t digitsStart = cursor.at;
        if (!cursor.Number(3, &fraction)) return false;
        for (size_t digits = cursor.at - digitsStart; digits < 3; ++digits) fraction *= 10;
    }
    if (hour > 23 || minute > 59 || second > 59) return false;
    typed->dayMs = ((hour * 60 + minute) * 60 + second) * 1000 + fraction;
    // A zone means something only with a date.
    if (typed->hasDate && !ParseZone(cursor, typed)) return false;
    // The whole text must be used, apart from trailing spaces.
    return cursor.AtEnd();
}

// The typed date and time as ms since 1970: in the zone the text named, else in the zone the
// clock is shown in. A local time is handed whole to the C library, so that the offset in force at
// that time of day (summer or winter) is the one taken.
bool EpochMsOf(const TypedClock& typed, ClockZone zone, int64_t* epochMs) {
    // tm holds whole seconds, so the milliseconds are added back after conversion. With tm_isdst
    // at -1, mktime picks summer or winter time itself.
    const int64_t seconds = typed.dayMs / 1000;
    tm fields{};
    fields.tm_year = int(typed.year) - 1900;
    fields.tm_mon = int(typed.month) - 1;
    fields.tm_mday = int(typed.day);
    fields.tm_hour = int(seconds / 3600);
    fields.tm_min = int(seconds / 60 % 60);
    fields.tm_sec = int(seconds % 60);
    fields.tm_isdst = -1;
    // A named offset is handled by treating the fields as UTC and subtracting the offset; for
    // example +01:00 subtracts 3,600,000 ms. When no zone was named, offsetMinutes stays 0.
    const bool inUtc = typed.hasOffset || zone == ClockZone::Utc;
    const time_t whole = inUtc ? timegm(&fields) : mktime(&fields);
    if (whole == time_t(-1)) return false;
    *epochMs = int64_t(whole) * 1000 + typed.dayMs % 1000 - typed.offsetMinutes * 60'000;
    return true;
}

// A clock time's time of day in the zone shown, to which a typed time of day is compared.
int64_t TimeOfDayMs(ClockKind kind, int64_t clockMs, ClockZone zone) {
    // A TimeOfDay clock is already a time of day and is only reduced into one day. A DateTime
    // clock is first taken apart in the shown zone.
    int64_t dayMs = clockMs;
    if (kind == ClockKind::DateTime) {
        ClockParts parts;
        DatePartsAt(clockMs, zone, &parts);
        dayMs = ((int64_t(parts.hour) * 60 + parts.minute) * 60 + parts.second) * 1000 + parts.millisecond;
    }
    return dayMs - FloorDiv(dayMs, kDayMs) * kDayMs;
}

// Positions [fromMs, toMs) over which the recorder's clock runs on without a jump.
struct ClockStretch {
    int64_t fromMs, toMs;
};

// The stretches of a file durationMs long; the last one holds its end.
std::vector<ClockStretch> ClockStretches(const RecordedClock& clock, int64_t durationMs) {
    // Jumps past the duration end the list, and jumps at or before the current start (at 0, or
    // repeated) are skipped, so no stretch is empty. For example, jumps at 5000 and 9000 with a
    // duration of 12000 give [0,5000), [5000,9000) and [9000,12001). The +1 keeps a target at the
    // very end.
    std::vector<ClockStretch> stretches;
    int64_t fromMs = 0;
    for (const ClockJump& jump : clock.jumps) {
        if (jump.atMs > durationMs) break;
        if (jump.atMs <= fromMs) continue;
        stretches.push_back({fromMs, jump.atMs});
        fromMs = jump.atMs;
    }
    stretches.push_back({fromMs, durationMs + 1});
    return stretches;
}

// The first position of the stretch whose clock shows the typed time; -1 when none does.
int64_t ClockTextToPosition(const TypedClock& typed, const RecordedClock& clock, ClockZone zone,
                            const ClockStretch& stretch) {
    // With a date, the position is the stretch start plus how far the typed moment lies past the
    // clock there. A date typed against a TimeOfDay clock gives -1.
    const int64_t clockAtFromMs = clock.AtMs(stretch.fromMs);
    int64_t positionMs = -1;
    if (typed.hasDate) {
        int64_t epochMs = 0;
        if (clock.kind != ClockKind::DateTime || !EpochMsOf(typed, zone, &epochMs)) return -1;
        positionMs = stretch.fromMs + epochMs - clockAtFromMs;
    } else {
        // Without a date, this is the distance forward to the next time the time of day comes
        // round. For example, a clock at 23:59:00 and a typed 00:01:00 give -86280000, and adding
        // a day makes it 120000.
        int64_t ahead = typed.dayMs - TimeOfDayMs(clock.kind, clockAtFromMs, zone);
        if (ahead < 0) ahead += kDayMs;
        positionMs = stretch.fromMs + ahead;
    }
    // A moment outside the stretch is dropped, so a clock time passed again after a set-back is
    // found in the stretch where the clock shows it.
    return positionMs >= stretch.fromMs && positionMs < stretch.toMs ? positionMs : -1;
}

}  // namespace

RecordedClock RecordedClock::WithoutJumpAt(int64_t positionMs) const {
    RecordedClock clock = *this;
    // Removes every jump recorded at exactly positionMs, so later positions keep the clock running
    // on from before it.
    std::erase_if(clock.jumps, [positionMs](const ClockJump& jump) { return jump.atMs == positionMs; });
    return clock;
}

int64_t RecordedClock::AtMs(int64_t positionMs) const {
    int64_t clockMs = startMs + positionMs;
    // The early break relies on jumps being in position order. A jump counts from its own position
    // on: with a jump at 5000, AtMs(5000) includes its step and AtMs(4999) does not.
    for (const ClockJump& jump : jumps) {
        if (jump.atMs > positionMs) break;
        clockMs += jump.stepMs;
    }
    return clockMs;
}

RecordedClock ClockFromRecorderStamp(uint64_t stampMs) {
    // Stamps in [kEarliestDateStampMs, kLatestDateStampMs) are kept whole as dates; any other
    // stamp is reduced to its time of day.
    if (stampMs >= uint64_t(kEarliestDateStampMs) && stampMs < uint64_t(kLatestDateStampMs)) {
        return {ClockKind::DateTime, int64_t(stampMs)};
    }
    return {ClockKind::TimeOfDay, int64_t(stampMs % uint64_t(kDayMs))};
}

bool ClockPartsAt(const RecordedClock& clock, int64_t positionMs, ClockZone zone, ClockParts* parts) {
    *parts = ClockParts{};
    switch (clock.kind) {
        case ClockKind::DateTime: return DatePartsAt(clock.AtMs(positionMs), zone, parts);
        case ClockKind::TimeOfDay: TimeOfDayParts(clock.AtMs(positionMs), parts); return true;
        case ClockKind::None: break;
    }
    return false;
}

std::string FormatClockAt(const RecordedClock& clock, int64_t positionMs, ClockZone zone, bool withMs) {
    ClockParts parts;
    if (!ClockPartsAt(clock, positionMs, zone, &parts)) return {};
    char text[48];
    int length = 0;
    // length accumulates, so the time and then the milliseconds are written after the date in the
    // same buffer.
    if (parts.hasDate) length = std::snprintf(text, sizeof text, "%04d-%02d-%02d ", parts.year, parts.month, parts.day);
    length += std::snprintf(text + length, sizeof text - size_t(length), "%02d:%02d:%02d", parts.hour, parts.minute,
                            parts.second);
    if (withMs) std::snprintf(text + length, sizeof text - size_t(length), ".%03d", parts.millisecond);
    return text;
}

std::string FormatShownClockAt(const RecordedClock& clock, int64_t positionMs, ClockZone zone) {
    const std::string text = FormatClockAt(clock, positionMs, zone);
    if (text.empty() || zone != ClockZone::Utc || clock.kind != ClockKind::DateTime) return text;
    return text + " UTC";
}

std::string FormatUtcOffset(int offsetMinutes) {
    if (offsetMinutes == 0) return "Z";
    // Example: -330 gives "-05:30". Only 0 gives "Z", so any zone whose offset is zero at that
    // moment is also shown as "Z".
    const int minutes = std::abs(offsetMinutes);
    char text[16];
    std::snprintf(text, sizeof text, "%c%02d:%02d", offsetMinutes < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return text;
}

std::string FormatClockIso8601(const RecordedClock& clock, int64_t positionMs, ClockZone zone) {
    ClockParts parts;
    if (!ClockPartsAt(clock, positionMs, zone, &parts)) return {};
    char text[48];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", parts.hour, parts.minute, parts.second, parts.millisecond);
    // A time of day alone gets neither a date nor an offset.
    if (!parts.hasDate) return text;
    char date[48];
    std::snprintf(date, sizeof date, "%04d-%02d-%02dT", parts.year, parts.month, parts.day);
    return date + std::string(text) + FormatUtcOffset(parts.offsetMinutes);
}

std::vector<int64_t> ParseGoToTargets(const std::string& text, const RecordedClock& clock, ClockZone zone,
                                      int64_t durationMs) {
    TextCursor cursor{text};
    cursor.SkipSpaces();
    // A leading '+', or an unknown clock, makes the text an offset from the start, bounded to [0,
    // durationMs].
    const bool offsetMarked = cursor.Eat('+');
    if (offsetMarked || !clock.IsKnown()) {
        cursor.SkipSpaces();
        const int64_t positionMs = ParseDuration(cursor);
        if (!cursor.AtEnd() || positionMs < 0 || positionMs > durationMs) return {};
        return {positionMs};
    }
    TypedClock typed;
    if (!ParseClockText(cursor, &typed)) return {};
    std::vector<int64_t> positions;
    // Gives one position per stretch that shows the time, in file order, so a set-back clock can
    // yield several targets.
    for (const ClockStretch& stretch : ClockStretches(clock, durationMs)) {
        const int64_t positionMs = ClockTextToPosition(typed, clock, zone, stretch);
        if (positionMs >= 0) positions.push_back(positionMs);
    }
    return positions;
}

int64_t ParseGoToTarget(const std::string& text, const RecordedClock& clock, ClockZone zone, int64_t durationMs) {
    const std::vector<int64_t> positions = ParseGoToTargets(text, clock, zone, durationMs);
    return positions.empty() ? -1 : positions.front();
}

bool ParseClockMoment(const std::string& text, ClockZone zone, int64_t* epochMs) {
    TextCursor cursor{text};
    cursor.SkipSpaces();
    TypedClock typed;
    // A time without a date is rejected. zone is used only when the text names no zone of its own.
    return ParseClockText(cursor, &typed) && typed.hasDate && EpochMsOf(typed, zone, epochMs);
}
