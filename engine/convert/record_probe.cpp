/*
 * Finds the stream parameters an MP4 needs from a recording. It starts from the header's values,
 * then feeds up to kProbeFrameLimit frames to StreamProbe. StreamProbe takes the parameter sets
 * and picture size from the first key picture that decodes. For AAC it also takes the config,
 * rate, channels and frame length from the first frame that decodes, within kAacAttemptLimit
 * tries. Every try opens a fresh bitstream filter and decoder for that single packet.
 * ProbeRecording then turns what was found into kOk, kNoPictures or kBadSound.
 */
#include "engine/convert/record_probe.h"

#include <cstring>

#include "engine/av_handles.h"
#include "engine/convert/record_packet_source.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavutil/mem.h>
}

using namespace av_handles;

namespace {

// Recorders write a key picture every 1 to 10 s; this many frames cover well over that.
constexpr int kProbeFrameLimit = 6000;
// Damaged AAC frames tried before the sound is given up as unreadable.
constexpr int kAacAttemptLimit = 25;

BsfPtr OpenFilter(const char* name, AVMediaType type, int codecId) {
    const AVBitStreamFilter* filter = av_bsf_get_by_name(name);
    AVBSFContext* raw = nullptr;
    // Returns null when the filter is unknown or allocation fails. After allocation, BsfPtr frees
    // the context on any early return.
    if (!filter || av_bsf_alloc(filter, &raw) < 0) return nullptr;
    BsfPtr bsf(raw);
    // The input parameters must be set before av_bsf_init, because filters check the codec during
    // init.
    bsf->par_in->codec_type = type;
    bsf->par_in->codec_id = AVCodecID(codecId);
    if (av_bsf_init(bsf.get()) < 0) return nullptr;
    return bsf;
}

// The extradata a filter found in a packet: side data of the packet, or the filter's output
// parameters, depending on the filter.
std::vector<uint8_t> FilteredExtradata(AVBSFContext* bsf, const AVPacket* packet) {
    PacketPtr in = NewPacket(), out = NewPacket();
    // The packet is referenced into in, because av_bsf_send_packet takes over that reference and
    // leaves the caller's packet untouched.
    if (!in || !out || av_packet_ref(in.get(), packet) < 0) return {};
    // Only one output packet is received; a filter that asks for more input yields an empty
    // result.
    if (av_bsf_send_packet(bsf, in.get()) < 0 || av_bsf_receive_packet(bsf, out.get()) < 0) return {};
    size_t size = 0;
    // Side data on the packet is checked first, and the filter's output parameters are used only
    // when there is none.
    const uint8_t* data = av_packet_get_side_data(out.get(), AV_PKT_DATA_NEW_EXTRADATA, &size);
    if (data && size > 0) return std::vector<uint8_t>(data, data + size);
    const AVCodecParameters* par = bsf->par_out;
    if (par->extradata && par->extradata_size > 0) return std::vector<uint8_t>(par->extradata, par->extradata + par->extradata_size);
    return {};
}

std::vector<uint8_t> ExtradataOf(const char* filterName, AVMediaType type, int codecId, const AVPacket* packet) {
    BsfPtr bsf = OpenFilter(filterName, type, codecId);
    return bsf ? FilteredExtradata(bsf.get(), packet) : std::vector<uint8_t>();
}

CodecContextPtr OpenDecoder(int codecId, const std::vector<uint8_t>& extradata) {
    const AVCodec* codec = avcodec_find_decoder(AVCodecID(codecId));
    if (!codec) return nullptr;
    CodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context) return nullptr;
    if (!extradata.empty()) {
        // FFmpeg expects extradata to carry zeroed padding and to be allocated with its allocator,
        // since the context frees it.
        context->extradata = static_cast<uint8_t*>(av_mallocz(extradata.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!context->extradata) return nullptr;
        std::memcpy(context->extradata, extradata.data(), extradata.size());
        context->extradata_size = int(extradata.size());
    }
    context->thread_count = 1;
    if (avcodec_open2(context.get(), codec, nullptr) < 0) return nullptr;
    return context;
}

// Decodes one packet on its own: the decoder is drained, so a decoder that holds pictures back
// still gives this one.
FramePtr DecodeAlone(int codecId, const std::vector<uint8_t>& extradata, const AVPacket* packet) {
    CodecContextPtr decoder = OpenDecoder(codecId, extradata);
    FramePtr frame = NewFrame();
    if (!decoder || !frame || avcodec_send_packet(decoder.get(), packet) < 0) return nullptr;
    // A null packet starts draining, so a picture the decoder held back is still given out.
    avcodec_send_packet(decoder.get(), nullptr);
    if (avcodec_receive_frame(decoder.get(), frame.get()) < 0) return nullptr;
    return frame;
}

class StreamProbe {
public:
    explicit StreamProbe(RecordStreams* streams) : m_streams(streams) {}

    void Take(const AVPacket* packet) {
        // Stream 0 is pictures and anything else is sound. Only AAC sound is probed; other codecs
        // keep the header's values.
        if (packet->stream_index == 0) TakePicture(packet);
        else if (m_streams->audioCodec == AV_CODEC_ID_AAC) TakeAac(packet);
    }

    bool PicturesKnown() const { return m_bPictureSized; }
    bool SoundKnown() const { return m_streams->audioCodec != AV_CODEC_ID_AAC || m_streams->aacFrameSamples > 0; }
    bool Done() const { return PicturesKnown() && SoundKnown(); }
    int AacFramesTried() const { return m_nAacAttempts; }

private:
    void TakePicture(const AVPacket* packet) {
        // Only key pictures are used, and the first one that sizes the picture ends the search.
        if (m_bPictureSized || !(packet->flags & AV_PKT_FLAG_KEY)) return;
        std::vector<uint8_t> extradata = ExtradataOf("extract_extradata", AVMEDIA_TYPE_VIDEO, m_streams->videoCodec, packet);
        if (extradata.empty()) return;
        // The first parameter sets found are kept even if their picture does not decode, so
        // ProbeRecording can fall back on them together with the header's size.
        if (m_streams->videoExtradata.empty()) m_streams->videoExtradata = extradata;
        FramePtr picture = DecodeAlone(m_streams->videoCodec, extradata, packet);
        if (!picture || picture->width <= 0 || picture->height <= 0) return;
        // Replaced by the parameter sets whose picture did decode.
        m_streams->videoExtradata = extradata;
        m_streams->width = picture->width;
        m_streams->height = picture->height;
        m_bPictureSized = true;
    }

    void TakeAac(const AVPacket* packet) {
        // Every AAC packet seen counts as a try, damaged or not, until the sound is known or 25
        // tries are used up.
        if (SoundKnown() || m_nAacAttempts >= kAacAttemptLimit) return;
        ++m_nAacAttempts;
        std::vector<uint8_t> config = ExtradataOf("aac_adtstoasc", AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_AAC, packet);
        // The config only decides whether a decode is tried at all; the decoder itself gets no
        // extradata.
        FramePtr sound = config.empty() ? nullptr : DecodeAlone(AV_CODEC_ID_AAC, {}, packet);
        // Frame length, rate and channel count must all be positive before any of them is stored.
        if (!sound || sound->nb_samples <= 0 || sound->sample_rate <= 0 || sound->ch_layout.nb_channels <= 0) return;
        m_streams->aacExtradata = config;
        m_streams->sampleRate = sound->sample_rate;
        m_streams->channels = sound->ch_layout.nb_channels;
        m_streams->aacFrameSamples = sound->nb_samples;
    }

    RecordStreams* m_streams;
    bool m_bPictureSized = false;
    int m_nAacAttempts = 0;
};

void DescribeFromHeader(const CRecordFile& file, RecordStreams* streams) {
    *streams = RecordStreams();
    streams->videoCodec = file.GetVideoCodec();
    streams->width = file.GetWidth();
    streams->height = file.GetHeight();
    streams->audioCodec = file.GetAudioCodec();
    streams->sampleRate = file.GetSampleRate();
    streams->channels = file.GetChannels();
}

}  // namespace

ConvertStatus ProbeRecording(const std::string& path, const std::atomic<bool>* cancel, RecordStreams* streams,
                             std::string* detail) {
    RecordPacketSource source;
    ConvertStatus opened = source.Open(path);
    if (opened != ConvertStatus::kOk) return opened;
    DescribeFromHeader(source.File(), streams);
    StreamProbe probe(streams);
    // Stops at whichever comes first: everything known, 6000 frames, or the end of the data.
    for (int i = 0; i < kProbeFrameLimit && !probe.Done(); ++i) {
        // Cancellation is checked before every frame, and it returns without the checks below.
        if (cancel && cancel->load()) return ConvertStatus::kCancelled;
        PacketPtr packet = source.Next();
        if (!packet) break;
        probe.Take(packet.get());
    }
    // Parameter sets whose picture would not decode: the header's size is the best left.
    bool sized = probe.PicturesKnown() || (!streams->videoExtradata.empty() && streams->width > 0 && streams->height > 0);
    if (!sized) {
        *detail = "no key picture with its parameter sets";
        return ConvertStatus::kNoPictures;
    }
    if (!probe.SoundKnown()) {
        // AAC frames that were tried and never decoded are an error. No AAC frame at all within
        // the probed frames means the sound is dropped instead.
        if (probe.AacFramesTried() > 0) {
            *detail = "the AAC frames cannot be decoded";
            return ConvertStatus::kBadSound;
        }
        streams->audioCodec = 0;  // sound announced by the header but never written
    }
    return ConvertStatus::kOk;
}
