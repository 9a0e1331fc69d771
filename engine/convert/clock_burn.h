#pragma once
// A viewing copy with the recorded time in the picture: an MP4 re-encoded with each picture's
// recorded date and time drawn in a corner on a dark box (clock_overlay.h), as the player shows it
// in the local zone; the sound is copied as it is. Each picture's time is its own: the MP4's time
// goes back to the source's position, and the source's recorder clock (with the jumps where it was
// set back) gives the time there. The copy is written under a temporary name and takes the plain
// MP4's name only when complete.
// Threads: as CRecordConverter::Convert.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/convert/record_converter.h"
#include "engine/recorded_clock.h"

// Where the pictures of a stretch of an MP4 came from.
struct BurnedClockPart {
    int64_t fromMs = 0;           // MP4 time (ms) from which on the part holds
    RecordedClock clock;          // the recorder's clock of its source
    int64_t positionShiftMs = 0;  // the source's position = MP4 time + shift
};

// The parts in the order of their fromMs; the first holds from the MP4's start whatever its fromMs.
using BurnedClock = std::vector<BurnedClockPart>;

// The text drawn on the picture at mp4Ms: "2025-12-10 10:00:05" in the local zone, a time of day
// alone as the recorder wrote it; empty when its source's clock is unknown.
std::string BurnedClockText(const BurnedClock& clock, int64_t mp4Ms);

// Replaces the MP4 at mp4Path by its copy with the time in the picture, under the same name. On
// failure the plain MP4 is left as it was, and nothing else.
ConvertStatus BurnClockInto(const std::string& mp4Path, const BurnedClock& clock, const std::atomic<bool>* cancel,
                            const CRecordConverter::ProgressFn& progress, std::string* detail);
