/*
 * Builds the recorder's clock of a file from one of two sources. The first is a recording's origin
 * stamp, which ClockFromRecorderStamp turns into a clock that then gets the file's clock jumps.
 * The second is a container's creation_time, tried on the file's metadata and then on its video
 * stream's. A date outside the plausible range counts as none, so the stream is still tried.
 */
#include "engine/recorded_clock_source.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/parseutils.h>
}

#include "engine/media_facts.h"
#include "engine/record/record_file.h"

namespace {

// "2025-12-10T10:00:05.000000Z" as ms since 1970; false when absent or unreadable.
bool CreationTimeMs(const AVDictionary* metadata, int64_t* epochMs) {
    const AVDictionaryEntry* entry = av_dict_get(metadata, "creation_time", nullptr, 0);
    int64_t epochUs = 0;
    // With 0, av_parse_time reads the text as a date, not a duration, and gives microseconds.
    if (!entry || !entry->value || av_parse_time(&epochUs, entry->value, 0) < 0) return false;
    *epochMs = epochUs / 1000;
    return true;
}

// Some tools write a zero date when they know none.
bool IsPlausibleDate(int64_t epochMs) { return epochMs >= kEarliestDateStampMs && epochMs < kLatestDateStampMs; }

}  // namespace

RecordedClock RecordingClock(const CRecordFile& file) {
    uint64_t stampMs = 0;
    if (!file.GetOriginStamp(&stampMs)) return {};
    RecordedClock clock = ClockFromRecorderStamp(stampMs);
    clock.jumps = file.GetClockJumps();
    return clock;
}

RecordedClock ContainerClock(const AVFormatContext* context, int videoStream) {
    if (!context) return {};
    int64_t epochMs = 0;
    bool found = CreationTimeMs(context->metadata, &epochMs) && IsPlausibleDate(epochMs);
    // A negative index, or one past nb_streams, skips the stream's metadata.
    if (!found && videoStream >= 0 && unsigned(videoStream) < context->nb_streams) {
        found = CreationTimeMs(context->streams[videoStream]->metadata, &epochMs) && IsPlausibleDate(epochMs);
    }
    if (!found) return {};
    return {ClockKind::DateTime, epochMs};
}

RecordedClock ReadRecordedClock(const char* path) { return ReadMediaFacts(path).clock; }
