/*
 * Builds an activity timeline for a recording from its packets. For an ordinary container, ScanNow
 * opens the file, picks the best video stream and passes each of that stream's timed packets to
 * m_finder with its time in milliseconds from the file's start, its key-frame and corrupt flags
 * and its size. Start runs the same scan on m_thread, and Stop or the destructor ends it through
 * m_stop. FindActivity reads a record file's own index instead and only scans other files.
 */
#include "engine/activity_scan.h"

#include <memory>

extern "C" {
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

#include "engine/av_handles.h"
#include "engine/record/record_file.h"

namespace {

// The packet's decoding time: in decoding order it rises, where presentation times jump about
// with B-frames.
int64_t PacketMs(const AVPacket* packet, const AVStream* stream, int64_t originMs) {
    const int64_t stamp = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
    // A packet with neither stamp cannot be placed; INT64_MIN tells the caller to skip it.
    if (stamp == AV_NOPTS_VALUE) return INT64_MIN;
    // With a 1/90000 time base, a stamp of 90000 becomes 1000 ms before the origin is subtracted.
    return av_rescale_q(stamp, stream->time_base, AVRational{1, 1000}) - originMs;
}

}  // namespace

CContainerActivityScan::~CContainerActivityScan() { Stop(); }

bool CContainerActivityScan::Start(const std::string& path) {
    if (m_thread.IsStarted()) return false;
    // Cleared before the thread starts, so an earlier Stop does not end the new scan at its first
    // packet.
    m_stop = false;
    return m_thread.Start([this, path] { ScanNow(path); });
}

void CContainerActivityScan::Stop() {
    m_stop = true;
    m_thread.Join();
}

bool CContainerActivityScan::ScanNow(const std::string& path) {
    // Each scan starts from an empty finder, so nothing from an earlier file is kept.
    m_finder.Reset();
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, path.c_str(), nullptr, nullptr) < 0) return false;
    const av_handles::InputFormatPtr context(opened);
    if (avformat_find_stream_info(context.get(), nullptr) < 0) return false;
    const int video = av_find_best_stream(context.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video < 0) return false;
    const AVStream* stream = context->streams[video];
    const int64_t startUs = context->start_time;
    // start_time counts in AV_TIME_BASE units (microseconds), so 1500000 gives 1500 ms, and the
    // first packet then lands near 0.
    const int64_t originMs = startUs != AV_NOPTS_VALUE ? av_rescale(startUs, 1000, AV_TIME_BASE) : 0;
    const av_handles::PacketPtr owned = av_handles::NewPacket();
    AVPacket* packet = owned.get();
    if (!packet) return false;
    while (!m_stop && av_read_frame(context.get(), packet) >= 0) {
        const int64_t timeMs = PacketMs(packet, stream, originMs);
        if (packet->stream_index == video && timeMs != INT64_MIN) {
            m_finder.AddFrame(timeMs, true, (packet->flags & AV_PKT_FLAG_KEY) != 0, uint32_t(packet->size),
                              (packet->flags & AV_PKT_FLAG_CORRUPT) != 0);
        }
        // Every packet is released, whichever stream it is from, so the single packet can be
        // reused by the next read.
        av_packet_unref(packet);
    }
    // A stopped scan still returns true but never calls Finish.
    if (!m_stop) m_finder.Finish();
    return true;
}

ActivityTimeline FindActivity(const char* path, uint32_t timeoutMs) {
    if (!path) return {};
    if (IsRecordFile(path)) {
        CRecordFile file;
        if (!file.Open(path, PosixReadFile::Sharing::Shared)) return {};
        // The activity is read after the wait however the wait ended, so a timeout gives whatever
        // the index holds by then.
        file.WaitIndexComplete(timeoutMs);
        ActivityTimeline timeline = file.GetActivity();
        file.Close();
        return timeline;
    }
    CContainerActivityScan scan;
    // This scan runs on the caller's thread, with nothing to stop it.
    if (!scan.ScanNow(path)) return {};
    return scan.Timeline();
}
