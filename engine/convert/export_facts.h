#pragma once
// What an export took from its source, for the manifest written beside it: the stretch asked for
// and the one written, what it holds, and the gaps and damage inside it. Positions are ms from the
// source's start, as the player counts them; the clock turns them into recorded times.

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/convert/record_converter.h"
#include "engine/recorded_clock.h"

struct PositionSpan {
    int64_t fromMs = 0;
    int64_t toMs = 0;
};

struct StretchFacts {
    std::optional<ConvertStretch> asked;  // none: the whole source
    bool walked = false;                  // the frames were walked: the fields below are known
    int64_t firstPictureMs = 0;           // the key picture the export starts with
    int64_t lastPictureMs = 0;            // the last picture written
    int pictures = 0;
    int soundFrames = 0;
    std::vector<PositionSpan> gaps;       // no frame recorded, within the written stretch
    std::vector<PositionSpan> damaged;    // bytes stepped over as damage, within the written stretch
    RecordedClock clock;                  // the source's recorder clock; unknown for some sources
};
