#pragma once
// A snapshot that carries its picture's recorded date and time in the picture itself, for those
// who get the JPEG without the player: the text the window shows for that picture, drawn into the
// lower-left corner on a dark box (clock_overlay.h). A file that does not say when it was recorded
// gets its offset from the start instead, marked with a "+", so the stamp never passes an offset
// off as a clock. Any thread; no state.

#include <cstdint>
#include <string>

#include "engine/recorded_clock.h"

struct AVFrame;
struct SnapshotEvidence;

struct SnapshotStamp {
    bool drawClock = false;             // the plain snapshot draws nothing
    ClockZone zone = ClockZone::Local;  // the zone the window shows the time in
};

// "2025-12-10 10:00:05", "2025-12-10 09:00:05 UTC", "10:00:05" for a time of day alone, or
// "+0:01:05" (hours:minutes:seconds from the start) when the clock is unknown.
std::string SnapshotClockText(const RecordedClock& clock, int64_t positionMs, ClockZone zone);

// Writes picture, or the evidence's part of it at the picture's resolution, as WriteSnapshotJpeg
// does, with the evidence's EXIF, and with the evidence's time drawn in when the stamp asks for
// it (into the part's own corner, sized to the part): 1 or 0 (no file left behind on 0, also when
// the time cannot be drawn).
int WriteStampedSnapshot(const AVFrame* picture, const char* path, const SnapshotEvidence& evidence,
                         const SnapshotStamp& stamp);
