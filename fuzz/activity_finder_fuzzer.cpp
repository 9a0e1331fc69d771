// The activity finder on a stream of frames the input describes, four bytes a frame: a byte of
// flags (video, key frame, after damage, and a shift that scales the size), two bytes of time
// since the frame before (in ms, so frames stay in time order) and a byte of size. The first byte
// says after how many frames (its low 7 bits) the walk meets the end of the data once, as a growing
// file's does before it is fed more, and (its top bit) whether the finder looks for any rise, as a
// region's search does, rather than movement of the whole picture. Then the finder's rules, on
// values the input gives.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/record/activity_finder.h"
#include "engine/record/activity_rules.h"
#include "fuzz/fuzz_input.h"

namespace {

void CheckTimeline(const ActivityTimeline& timeline, int64_t lastMs) {
    int64_t lastStart[4] = {INT64_MIN, INT64_MIN, INT64_MIN, INT64_MIN};
    for (const TimelineSpan& span : timeline.spans) {
        FuzzRequire(span.startMs <= span.endMs, "a span ends after it starts");
        FuzzRequire(span.endMs <= lastMs, "a span ends by the last frame fed");
        int64_t& previous = lastStart[static_cast<int>(span.kind)];
        FuzzRequire(span.startMs >= previous, "spans of a kind are in time order");
        previous = span.startMs;
    }
    FuzzRequire(timeline.walkedMs <= lastMs, "the walk has come no further than the frames fed");
}

void CheckRules(FuzzInput& values) {
    const int64_t a = values.Take<int16_t>(), b = values.Take<int16_t>();
    FuzzRequire(IsSamePace(a, b) == IsSamePace(b, a), "one pace either way round");
    std::vector<int64_t> intervals;
    for (int n = values.Take<uint8_t>() % 20; n > 0; --n) intervals.push_back(values.Take<int16_t>());
    const int64_t pace = RecentPaceMs(intervals);
    FuzzRequire(intervals.empty() ? pace == 0 : std::count(intervals.begin(), intervals.end(), pace) > 0,
                "the recent pace is one of the intervals");
    const double shortBytes = values.Take<uint16_t>(), quietBytes = values.Take<uint16_t>();
    for (const ActivitySensitivity& sensitivity : {kWholePictureSensitivity, kAnyRiseSensitivity}) {
        FuzzRequire(!ReadsAsMoving(shortBytes, quietBytes, false, sensitivity) ||
                        ReadsAsMoving(shortBytes, quietBytes, true, sensitivity),
                    "what starts a stretch keeps it going");
    }
    (void)IsSettingsStep(values.Take<uint16_t>(), values.Take<uint16_t>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const uint8_t first = input.Take<uint8_t>();
    const int finishAfter = first & 0x7F;
    ActivityFinder finder(first & 0x80 ? kAnyRiseSensitivity : kWholePictureSensitivity);
    int64_t timeMs = 0;
    int frames = 0;
    while (input.Rest().size() >= 4) {
        const uint8_t flags = input.Take<uint8_t>();
        timeMs += input.Take<uint16_t>();
        const uint32_t bytes = uint32_t(input.Take<uint8_t>()) << (flags >> 3 & 0x0F);
        finder.AddFrame(timeMs, flags & 1, flags & 2, bytes, flags & 4);
        if (++frames == finishAfter) {
            finder.Finish();
            CheckTimeline(finder.Snapshot(), timeMs);
        }
    }
    finder.Finish();
    CheckTimeline(finder.Snapshot(), timeMs);
    FuzzInput rules(data, size);
    CheckRules(rules);
    return 0;
}
