// The index builder on the input's bytes in memory, as a recording's open runs it: the walk over the
// whole of a small file (with the activity finder fed as it goes), the origin and the duration,
// and then the look-ups a seek makes, at times the input picks. The background walk is never
// started: a small file is complete once Begin returns.

#include <cstddef>
#include <cstdint>

#include "engine/record/memory_read_file.h"
#include "engine/record/record_indexer.h"
#include "engine/record/record_timeline.h"
#include "fuzz/fuzz_input.h"

namespace {

void CheckEntries(const std::vector<FileSeekEntry>& entries) {
    for (size_t i = 1; i < entries.size(); ++i) {
        FuzzRequire(entries[i].offset > entries[i - 1].offset, "index entries are in file order");
        // Stamps out of order by a reordering's worth are kept as they are, key frames' too.
        FuzzRequire(entries[i].time + RecordTimeline::kLongestReorderMs >= entries[i - 1].time,
                    "index times fall no further than a reordering");
    }
}

void CheckActivity(const ActivityTimeline& timeline) {
    for (const TimelineSpan& span : timeline.spans) FuzzRequire(span.startMs <= span.endMs, "a span ends after it starts");
}

void LookUp(RecordIndexer& indexer, MemoryReadFile& file, int64_t targetMs) {
    FileSeekEntry entry{};
    (void)indexer.EntryAtOrBefore(targetMs, &entry);
    if (indexer.EntryForInterval(uint64_t(targetMs), &entry)) {
        FuzzRequire(entry.time <= uint64_t(targetMs), "the interval found starts at or before its target");
    }
    (void)indexer.ScanForKeyFrame(file, targetMs, &entry);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryReadFile file({data, size});
    RecordIndexer indexer;
    indexer.Begin(file);
    FuzzRequire(indexer.IsComplete(), "a small file is indexed whole at once");
    CheckEntries(indexer.Snapshot());
    CheckActivity(indexer.Activity());
    (void)indexer.ClockJumps();

    FuzzInput picks(data, size);
    const uint64_t durationMs = indexer.DurationMs();
    for (int i = 0; i < 3; ++i) {
        const uint32_t pick = picks.Take<uint32_t>();
        LookUp(indexer, file, int64_t(durationMs == 0 ? pick : pick % (durationMs + 2)));
    }
    return 0;
}
