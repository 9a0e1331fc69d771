#include "engine/region_search.h"

#include <algorithm>
#include <charconv>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/mathematics.h>
#include <libswscale/swscale.h>
}

#include "engine/av_handles.h"
#include "engine/media_input.h"
#include "engine/region_motion.h"
#include "engine/region_search_cache.h"

namespace {

// Movement is judged a few times a second: people and cars cross a region in a second or more.
constexpr int64_t kLookEveryMs = 200;
// The region is shrunk to fit this square: enough to see a person at the far side of a door.
constexpr int kCopySide = 64;
// Decoding starts this long before a stretch the frame sizes found, so the background is learnt
// from still pictures before the movement comes, and goes on this long after it.
constexpr int64_t kLeadMs = 2000;
constexpr int64_t kTrailMs = 1000;
// The file's first stretch is always decoded, a few times as long as the finder's learning.
constexpr int64_t kStartStretchMs = 10'000;
// Progress is published no more often than this, in file time.
constexpr int64_t kProgressStepMs = 1000;

struct Stretch {
    int64_t startMs;
    int64_t endMs;
};

// The stretches worth decoding: those the frame sizes found movement in, widened and joined, and
// the file's first seconds: the finder learns the encoder's level there without judging it, and
// takes the level of movement already under way for the quiet one until the scene quietens.
std::vector<Stretch> StretchesToDecode(const ActivityTimeline& timeline, int64_t durationMs) {
    std::vector<Stretch> stretches{{0, kStartStretchMs}};
    for (const TimelineSpan& span : timeline.spans) {
        if (span.kind != TimelineSpanKind::Activity) continue;
        const Stretch widened{std::max<int64_t>(span.startMs - kLeadMs, 0), span.endMs + kTrailMs};
        if (!stretches.empty() && widened.startMs <= stretches.back().endMs) {
            stretches.back().endMs = std::max(stretches.back().endMs, widened.endMs);
        } else {
            stretches.push_back(widened);
        }
    }
    if (durationMs > 0) {
        for (Stretch& stretch : stretches) stretch.endMs = std::min(stretch.endMs, durationMs);
    }
    return stretches;
}

bool EveryPictureIsKey(const AVCodecParameters* parameters) {
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(parameters->codec_id);
    return descriptor && (descriptor->props & AV_CODEC_PROP_INTRA_ONLY);
}

// The decoder set up for looking, not for showing.
av_handles::CodecContextPtr OpenCheapDecoder(const InputStream& video) {
    const AVCodec* codec = avcodec_find_decoder(video.parameters->codec_id);
    if (!codec) return nullptr;
    av_handles::CodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context || avcodec_parameters_to_context(context.get(), video.parameters) < 0) return nullptr;
    context->pkt_timebase = video.packetTimeBase;
    context->skip_loop_filter = AVDISCARD_ALL;
    context->skip_frame = AVDISCARD_NONREF;
    context->flags2 |= AV_CODEC_FLAG2_FAST;
    context->thread_count = 2;
    if (avcodec_open2(context.get(), codec, nullptr) < 0) return nullptr;
    return context;
}

class Searcher {
public:
    Searcher(const PictureRegion& region, platform::Event& stop, CRegionSearch::Progress progress, void* context)
        : m_region(region), m_stop(stop), m_progress(progress), m_context(context) {}

    RegionSearchState Run(const std::string& path);

private:
    bool ReadFrameSizes(ActivityTimeline* timeline);
    bool SearchStretch(const Stretch& stretch);
    void Look(AVFrame* frame, int64_t timeMs);
    int64_t FrameMs(const AVFrame* frame) const;
    void Report(int64_t searchedMs, bool force);

    const PictureRegion m_region;
    platform::Event& m_stop;
    const CRegionSearch::Progress m_progress;
    void* const m_context;
    std::atomic<int> m_running{1};
    std::unique_ptr<CMediaInput> m_input;
    av_handles::CodecContextPtr m_decoder;
    av_handles::SwsPtr m_scaler;
    CRegionMotion m_motion;
    std::vector<uint8_t> m_copy;
    int64_t m_lastLookMs = INT64_MIN;
    int64_t m_lastReportMs = INT64_MIN;
    RegionSearchState m_state;
};

RegionSearchState Searcher::Run(const std::string& path) {
    m_input = MakeMediaInput(path.c_str(), m_running);
    std::string error;
    if (!m_input->Open(path.c_str(), &error) || m_input->Video().index < 0) {
        m_state.error = error.empty() ? "no pictures to search" : error;
        return m_state;
    }
    m_decoder = OpenCheapDecoder(m_input->Video());
    if (!m_decoder) {
        m_state.error = "the pictures cannot be decoded";
        return m_state;
    }
    m_state.durationMs = m_input->DurationMs();
    std::vector<Stretch> stretches;
    if (EveryPictureIsKey(m_input->Video().parameters)) {
        stretches = {{0, m_state.durationMs}};
    } else {
        ActivityTimeline timeline;
        if (!ReadFrameSizes(&timeline)) return m_state;
        stretches = StretchesToDecode(timeline, m_state.durationMs);
    }
    for (const Stretch& stretch : stretches) {
        Report(stretch.startMs, true);
        if (!SearchStretch(stretch)) return m_state;
        m_motion.Restart();
    }
    m_motion.Finish();
    m_state.found = m_motion.Found();
    m_state.searchedMs = m_state.durationMs;
    m_state.complete = true;
    return m_state;
}

// The frame sizes of the whole file, read in a pass of its own by a finder that takes any rise
// for a stretch to look at: a small region's movement barely moves the whole picture's sizes.
bool Searcher::ReadFrameSizes(ActivityTimeline* timeline) {
    ActivityFinder finder(kAnyRiseSensitivity);
    const int video = m_input->Video().index;
    for (uint32_t count = 1;; ++count) {
        if (count % 256 == 0 && m_stop.IsSignalled()) return false;
        AVPacket* read = nullptr;
        if (m_input->Read(&read) != ReadResult::kPacket) break;
        const av_handles::PacketPtr packet(read);
        const int64_t stamp = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
        if (packet->stream_index != video || stamp == AV_NOPTS_VALUE) continue;
        const int64_t timeMs = av_rescale_q(stamp, m_input->Video().clockBase, kMillisecondTimeBase) - m_input->OriginMs();
        finder.AddFrame(timeMs, true, (packet->flags & AV_PKT_FLAG_KEY) != 0, uint32_t(packet->size),
                        (packet->flags & AV_PKT_FLAG_CORRUPT) != 0);
        m_state.durationMs = std::max(m_state.durationMs, timeMs);
    }
    finder.Finish();
    *timeline = finder.Snapshot();
    return true;
}

// False when stopped.
bool Searcher::SearchStretch(const Stretch& stretch) {
    if (!m_input->SeekToKeyFrameFor(stretch.startMs)) return true;
    avcodec_flush_buffers(m_decoder.get());
    m_lastLookMs = INT64_MIN;
    const av_handles::FramePtr frame = av_handles::NewFrame();
    if (!frame) return true;
    bool pastEnd = false;
    while (!pastEnd) {
        if (m_stop.IsSignalled()) return false;
        AVPacket* read = nullptr;
        if (m_input->Read(&read) != ReadResult::kPacket) break;
        const av_handles::PacketPtr packet(read);
        if (packet->stream_index != m_input->Video().index) continue;
        // A packet the decoder refuses is damage: the pictures after it say whether to go on.
        if (avcodec_send_packet(m_decoder.get(), packet.get()) < 0) continue;
        while (avcodec_receive_frame(m_decoder.get(), frame.get()) >= 0) {
            const int64_t timeMs = FrameMs(frame.get());
            if (timeMs > stretch.endMs) pastEnd = true;
            else if (timeMs >= 0) Look(frame.get(), timeMs);
            av_frame_unref(frame.get());
        }
    }
    return true;
}

int64_t Searcher::FrameMs(const AVFrame* frame) const {
    const int64_t stamp = frame->best_effort_timestamp;
    if (stamp == AV_NOPTS_VALUE) return -1;
    return av_rescale_q(stamp, m_input->Video().clockBase, kMillisecondTimeBase) - m_input->OriginMs();
}

void Searcher::Look(AVFrame* frame, int64_t timeMs) {
    Report(timeMs, false);
    // A damaged picture's blocks are not movement; the scene behind it is the same one, so the
    // background learnt before the damage stays.
    if (frame->decode_error_flags || (frame->flags & AV_FRAME_FLAG_CORRUPT)) return;
    if (m_lastLookMs != INT64_MIN && timeMs - m_lastLookMs < kLookEveryMs) return;
    m_lastLookMs = timeMs;
    const PictureRegion region = ClipToPicture(m_region, frame->width, frame->height);
    if (region.width <= 0 || region.height <= 0) return;
    frame->crop_left = size_t(region.x);
    frame->crop_top = size_t(region.y);
    frame->crop_right = size_t(frame->width - region.x - region.width);
    frame->crop_bottom = size_t(frame->height - region.y - region.height);
    if (av_frame_apply_cropping(frame, AV_FRAME_CROP_UNALIGNED) < 0) return;
    const double scale = std::min(1.0, double(kCopySide) / double(std::max(region.width, region.height)));
    const int width = std::max(1, int(region.width * scale));
    const int height = std::max(1, int(region.height * scale));
    m_scaler.reset(sws_getCachedContext(m_scaler.release(), frame->width, frame->height,
                                        AVPixelFormat(frame->format), width, height, AV_PIX_FMT_GRAY8,
                                        SWS_AREA, nullptr, nullptr, nullptr));
    if (!m_scaler) return;
    m_copy.resize(size_t(width) * size_t(height));
    uint8_t* planes[4] = {m_copy.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {width, 0, 0, 0};
    if (sws_scale(m_scaler.get(), frame->data, frame->linesize, 0, frame->height, planes, strides) != height) return;
    m_motion.Add(timeMs, m_copy.data(), width, height);
}

void Searcher::Report(int64_t searchedMs, bool force) {
    if (!m_progress) return;
    if (!force && m_lastReportMs != INT64_MIN && searchedMs - m_lastReportMs < kProgressStepMs) return;
    m_lastReportMs = searchedMs;
    m_state.searchedMs = std::max(m_state.searchedMs, searchedMs);
    m_state.found = m_motion.Found();
    m_progress(m_state, m_context);
}

}  // namespace

bool ParsePictureRegion(const std::string& text, PictureRegion* region) {
    int values[4] = {};
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (at == end || *at != ',') return false;
            ++at;
        }
        const auto [next, error] = std::from_chars(at, end, values[i]);
        if (error != std::errc() || next == at) return false;
        at = next;
    }
    if (at != end) return false;
    *region = {values[0], values[1], values[2], values[3]};
    return true;
}

PictureRegion ClipToPicture(const PictureRegion& region, int pictureWidth, int pictureHeight) {
    const int64_t left = std::clamp<int64_t>(region.x, 0, pictureWidth);
    const int64_t top = std::clamp<int64_t>(region.y, 0, pictureHeight);
    const int64_t right = std::clamp<int64_t>(int64_t(region.x) + std::max(region.width, 0), 0, pictureWidth);
    const int64_t bottom = std::clamp<int64_t>(int64_t(region.y) + std::max(region.height, 0), 0, pictureHeight);
    if (right <= left || bottom <= top) return {int(left), int(top), 0, 0};
    return {int(left), int(top), int(right - left), int(bottom - top)};
}

CRegionSearch::CRegionSearch() : m_stop(platform::ResetKind::Manual, false) {}

CRegionSearch::~CRegionSearch() { Stop(); }

void CRegionSearch::Start(const std::string& path, const PictureRegion& region, const std::string& cacheFolder) {
    Stop();
    m_stop.Reset();
    {
        platform::CsGuard guard(m_csState);
        m_state = RegionSearchState{};
    }
    m_thread.Start([this, path, region, cacheFolder] {
        const RegionSearchState last = SearchNow(path, region, cacheFolder, m_stop, &CRegionSearch::Publish, this);
        Publish(last, this);
    });
}

void CRegionSearch::Stop() {
    m_stop.Set();
    m_thread.Join();
}

RegionSearchState CRegionSearch::State() const {
    platform::CsGuard guard(m_csState);
    return m_state;
}

void CRegionSearch::Publish(const RegionSearchState& state, void* self) {
    auto* search = static_cast<CRegionSearch*>(self);
    platform::CsGuard guard(search->m_csState);
    search->m_state = state;
}

RegionSearchState CRegionSearch::SearchNow(const std::string& path, const PictureRegion& region,
                                           const std::string& cacheFolder, platform::Event& stop,
                                           Progress progress, void* context) {
    RegionSearchState state;
    if (region.width <= 0 || region.height <= 0) {
        state.error = "the region is empty";
        return state;
    }
    CRegionSearchCache cache;
    const bool described = cache.Describe(path, region);
    if (described && cache.Load(cacheFolder, &state)) {
        state.complete = state.fromCache = true;
        return state;
    }
    state = Searcher(region, stop, progress, context).Run(path);
    if (described && state.complete) cache.Store(cacheFolder, state);
    return state;
}
