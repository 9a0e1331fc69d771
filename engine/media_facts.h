#pragma once
// What a file says about itself without being played: when it was recorded, how long it lasts and
// the size of its main picture. Read by opening the file for a moment (shared, so a recording a
// session holds is read too); cheap enough for a folder of one camera's files.
//
// Threads: any; each call opens its own reader.

#include <cstdint>

#include "engine/recorded_clock.h"

struct MediaFacts {
    bool readable = false;  // the file opened and has a picture stream
    RecordedClock clock;
    int64_t durationMs = 0;
    int width = 0;
    int height = 0;
};

MediaFacts ReadMediaFacts(const char* path);
