/*
 * Writes a snapshot JPEG with its EXIF evidence and, on request, its clock text burned in. The
 * picture is first narrowed to the evidence's part. It is then either written as it is, or drawn
 * onto by a fresh CClockOverlay into a new frame that is written instead.
 */
#include "engine/snapshot/snapshot_stamp.h"

#include <cstdio>

#include "engine/av_handles.h"
#include "engine/clock_overlay.h"
#include "engine/debug_output.h"
#include "engine/snapshot/snapshot_exif.h"
#include "engine/snapshot/snapshot_writer.h"

extern "C" {
#include <libavutil/frame.h>
}

std::string SnapshotClockText(const RecordedClock& clock, int64_t positionMs, ClockZone zone) {
    if (clock.IsKnown()) return FormatShownClockAt(clock, positionMs, zone);
    // An unknown clock falls back to the offset from the start, with negative positions counting
    // as zero. For example, 65250 ms gives 65 s and "+0:01:05", and the hours are not wrapped.
    const int64_t seconds = positionMs > 0 ? positionMs / 1000 : 0;
    char text[32];
    std::snprintf(text, sizeof text, "+%lld:%02d:%02d", static_cast<long long>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return text;
}

// A snapshot is rare: a filter graph of its own each time costs a few ms and keeps nothing alive.
int WriteStampedSnapshot(const AVFrame* picture, const char* path, const SnapshotEvidence& evidence,
                         const SnapshotStamp& stamp) {
    av_handles::FramePtr part;
    if (!evidence.part.IsEmpty()) {
        part = CropSnapshotPicture(picture, evidence.part);
        if (!part) return 0;
        // `part` keeps the cropped frame alive until the write returns, since `picture` now points
        // into it.
        picture = part.get();
    }
    const std::vector<uint8_t> exif = MakeSnapshotExifSegment(evidence);
    if (!stamp.drawClock) return WriteSnapshotJpeg(picture, picture->width, picture->height, path, exif);
    av_handles::FramePtr drawn(av_frame_alloc());
    if (!drawn) return 0;
    CClockOverlay overlay;
    std::string detail;
    const std::string text = SnapshotClockText(evidence.clock, evidence.positionMs, stamp.zone);
    if (!overlay.Draw(picture, text, drawn.get(), &detail)) {
        OutputDebugFormat("snapshot %s: %s\n", path, detail.c_str());
        return 0;
    }
    return WriteSnapshotJpeg(drawn.get(), drawn->width, drawn->height, path, exif);
}
