// The recording's header and frame walking on the input's bytes in memory: the stream description,
// every frame from the start, the scan back from the end for the last complete frame that a large
// file's open makes, and the scan forward for the next good frame from a place the input picks, as
// a seek does, walking on from there once without and once with a stamp to judge by.

#include <cstddef>
#include <cstdint>

#include "engine/record/frame_walker.h"
#include "engine/record/memory_read_file.h"
#include "engine/record/record_format.h"
#include "fuzz/fuzz_input.h"

using namespace record_format;

namespace {

// Enough to reach the end of any input the fuzzer makes, bounded for a file of empty frames.
constexpr int kMostFrames = 20000;
constexpr int kFramesAfterSeek = 50;

// Every frame given lies inside the file, after the one before it.
void WalkFrom(FrameWalker& walker, uint64_t size, int most) {
    LocatedFrame frame;
    uint64_t end = walker.Position();
    for (int i = 0; i < most && walker.Next(&frame); ++i) {
        FuzzRequire(frame.offset >= end, "frames are given in file order");
        end = frame.offset + kFrameHeaderSize + frame.header.payloadSize;
        FuzzRequire(end <= size, "a frame given fits the file");
        FuzzRequire(walker.Position() == end, "the walk goes on after the frame given");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= kFileHeaderSize) (void)DecodeFileHeader(data).HasAudio();
    MemoryReadFile file({data, size});
    FrameWalker walker(file);
    WalkFrom(walker, size, kMostFrames);

    LocatedFrame last;
    if (FindLastCompleteFrame(file, &last)) {
        FuzzRequire(last.offset + kFrameHeaderSize + last.header.payloadSize <= size, "the last frame is complete");
    }

    FuzzInput picks(data, size);
    const uint64_t from = size > 0 ? picks.Take<uint32_t>() % size : 0;
    const uint64_t stampMs = picks.Take<uint64_t>();
    uint64_t found = 0;
    if (!walker.FindChainFrom(from, &found)) return 0;
    FuzzRequire(found >= from && found + kFrameHeaderSize <= size, "a chain is found inside the file");
    walker.MoveTo(found);
    WalkFrom(walker, size, kFramesAfterSeek);
    walker.MoveToKnown(found, stampMs);
    WalkFrom(walker, size, kFramesAfterSeek);
    return 0;
}
