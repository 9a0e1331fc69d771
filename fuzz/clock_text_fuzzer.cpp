// The recorded-time texts on arbitrary bytes: what a user types into Go-to, on a recording whose
// clock the input describes, and the moments the converter takes from --from-clock/--to-clock.
// Then what the player writes must read back as the moment it wrote.
// The input: a byte of flags (bit 0 shows the clock in UTC, bits 1-2 its kind), the file's duration
// (4 bytes), the clock's start (8), how many jumps back (1) and each jump's place and step (4 and
// 4), a position to write and read back (4), then the text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/clock_export_request.h"
#include "engine/recorded_clock.h"
#include "fuzz/fuzz_input.h"

namespace {

constexpr int64_t kDayMs = 86'400'000;

// A clock as the readers make them: a date in the plausible range, or a time of day.
RecordedClock ClockFrom(FuzzInput& input, uint8_t flags, int64_t durationMs) {
    const uint64_t start = input.Take<uint64_t>();
    const int jumps = input.Take<uint8_t>() % 4;
    RecordedClock clock;
    switch (flags >> 1 & 3) {
        case 0: return clock;
        case 2: clock = {ClockKind::TimeOfDay, int64_t(start % kDayMs)}; break;
        default:
            clock = {ClockKind::DateTime,
                     kEarliestDateStampMs + int64_t(start % uint64_t(kLatestDateStampMs - kEarliestDateStampMs))};
    }
    int64_t atMs = 0;
    for (int i = 0; i < jumps; ++i) {
        atMs += input.Take<uint32_t>() % uint64_t(durationMs + 1);
        clock.jumps.push_back({atMs, -int64_t(input.Take<uint32_t>())});
    }
    return clock;
}

void CheckGoTo(const std::string& text, const RecordedClock& clock, ClockZone zone, int64_t durationMs) {
    const std::vector<int64_t> targets = ParseGoToTargets(text, clock, zone, durationMs);
    for (size_t i = 0; i < targets.size(); ++i) {
        FuzzRequire(targets[i] >= 0 && targets[i] <= durationMs, "a moment lies in the file");
        FuzzRequire(i == 0 || targets[i] > targets[i - 1], "moments come in the file's order");
    }
    FuzzRequire(ParseGoToTarget(text, clock, zone, durationMs) == (targets.empty() ? -1 : targets[0]),
                "the first moment is the one gone to");
}

// What the player writes of its clock reads back as the moment written.
void CheckReadBack(const RecordedClock& clock, ClockZone zone, int64_t durationMs, int64_t positionMs) {
    if (clock.kind == ClockKind::DateTime) {
        int64_t epochMs = 0;
        FuzzRequire(ParseClockMoment(FormatClockIso8601(clock, positionMs, zone), zone, &epochMs) &&
                        epochMs == clock.AtMs(positionMs),
                    "a written moment reads back");
    } else if (clock.kind == ClockKind::TimeOfDay && clock.jumps.empty() && positionMs < kDayMs) {
        const std::string shown = FormatClockAt(clock, positionMs, zone, true);
        FuzzRequire(ParseGoToTarget(shown, clock, zone, durationMs) == positionMs, "a shown time of day goes there");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A zone with summer time, written out so that it needs no zone database.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const uint8_t flags = input.Take<uint8_t>();
    const ClockZone zone = flags & 1 ? ClockZone::Utc : ClockZone::Local;
    const int64_t durationMs = input.Take<uint32_t>();
    const RecordedClock clock = ClockFrom(input, flags, durationMs);
    const int64_t positionMs = input.Take<uint32_t>() % uint64_t(durationMs + 1);
    const std::string text(input.RestAsText());

    CheckGoTo(text, clock, zone, durationMs);
    CheckReadBack(clock, zone, durationMs, positionMs);
    int64_t epochMs = 0;
    if (ParseClockMoment(text, zone, &epochMs) && epochMs >= kEarliestDateStampMs && epochMs < kLatestDateStampMs) {
        int64_t again = 0;
        FuzzRequire(ParseClockMoment(ClockArgument(epochMs), ClockZone::Local, &again) && again == epochMs,
                    "an export's moment reads back");
    }
    return 0;
}
