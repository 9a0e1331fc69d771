/*
 * Reads a file's clock, duration and picture size, sending recordings to the recording reader and
 * everything else to libavformat. Each path starts from a default MediaFacts and returns it
 * unchanged, with readable false, when the file cannot be opened.
 */
#include "engine/media_facts.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include "engine/av_handles.h"
#include "engine/container_input.h"
#include "engine/record/record_file.h"
#include "engine/recorded_clock_source.h"

namespace {

MediaFacts RecordingFacts(const char* path) {
    CRecordFile file;
    // Only the header and the end of the file are wanted, not the walk for activity.
    file.SetFindActivity(false);
    MediaFacts facts;
    if (!file.Open(path, PosixReadFile::Sharing::Shared)) return facts;
    facts.readable = true;
    facts.clock = RecordingClock(file);
    facts.durationMs = static_cast<int64_t>(file.GetDuration());
    facts.width = file.GetWidth();
    facts.height = file.GetHeight();
    file.Close();
    return facts;
}

MediaFacts ContainerFacts(const char* path) {
    MediaFacts facts;
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, path, nullptr, nullptr) < 0) return facts;
    const av_handles::InputFormatPtr owned(opened);
    AVFormatContext* context = owned.get();
    // A container is readable only once stream info is found and a picture stream is chosen; a
    // file with no picture stream stays unreadable.
    if (avformat_find_stream_info(context, nullptr) >= 0) {
        const int video = ChooseMainPictureStream(context);
        if (video >= 0) {
            const AVCodecParameters* parameters = context->streams[video]->codecpar;
            facts.readable = true;
            facts.clock = ContainerClock(context, video);
            // AV_TIME_BASE counts microseconds, so 90,000,000 becomes 90000 ms; an unknown or zero
            // duration stays 0.
            facts.durationMs = context->duration > 0 ? av_rescale(context->duration, 1000, AV_TIME_BASE) : 0;
            facts.width = parameters->width;
            facts.height = parameters->height;
        }
    }
    return facts;
}

}  // namespace

MediaFacts ReadMediaFacts(const char* path) {
    // A null path yields default facts without touching the disk.
    if (!path) return {};
    return IsRecordFile(path) ? RecordingFacts(path) : ContainerFacts(path);
}
