#pragma once
// One pass over a recording that writes its MP4: the pictures from the first key picture on, as
// they are; AAC sound copied without its ADTS headers; G.711 sound encoded to AAC. With a stretch,
// the pass starts at the key picture at or before its start (its first key picture when there is
// none before), which becomes the MP4's time 0, and ends with the last picture at or before its end.
// Several recordings of one camera, with the same streams, can be written one after the other into
// one MP4, each at its place on the recorder's clock.

#include <atomic>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/convert/audio_timeline.h"
#include "engine/av_handles.h"
#include "engine/convert/g711_aac_encoder.h"
#include "engine/convert/mp4_muxer.h"
#include "engine/convert/record_converter.h"
#include "engine/convert/record_packet_source.h"
#include "engine/convert/record_probe.h"

// One recording's share of a pass.
struct RecordingPiece {
    std::string path;
    std::optional<ConvertStretch> stretch;  // in ms from this recording's start
    int64_t shiftMs = 0;                    // where its start lies after the first piece's start
};

class ConversionPass {
public:
    ConversionPass(const RecordStreams& streams, const std::atomic<bool>* cancel,
                   const CRecordConverter::ProgressFn& progress);

    // Writes the MP4 to mp4Path, which exists and is overwritten.
    ConvertStatus Run(const std::string& recording, const std::string& mp4Path,
                      const std::optional<ConvertStretch>& stretch, std::string* detail);
    // The pieces in clock order, each with a stretch, into one MP4: the first as Run does; each
    // later one from its first key picture after the last picture written, so recordings that
    // overlap by a moment give no picture twice. The streams are the first piece's.
    ConvertStatus Run(const std::vector<RecordingPiece>& pieces, const std::string& mp4Path, std::string* detail);
    int Pictures() const { return m_nPictures; }
    // The first piece's position that the MP4's time 0 stands for.
    int64_t OriginMs() const { return m_nOriginMs; }

private:
    // Opens the first piece at its stretch and reads up to its first key picture.
    ConvertStatus StartFirstPiece(const RecordingPiece& piece);
    // Writes the packets of the piece opened, up to its end or its stretch's.
    ConvertStatus CopyPiece(std::string* detail);
    // Reads up to the first key picture, keeping what comes before it; false when there is none.
    bool ReadAheadToFirstPicture();
    av_handles::PacketPtr NextPacket();
    void SetUpMetadata(const std::vector<RecordingPiece>& pieces);
    // False once the stretch is over; a packet before the stretch's first picture, or of a later
    // piece before the last picture written, is dropped. Moves the packet to the MP4's times.
    bool WithinStretch(AVPacket* packet, bool* keep) const;
    double Fraction(const AVPacket* packet) const;
    bool SetUpStreams(std::string* detail);
    bool SetUpSound(std::string* detail);
    bool Cancelled() const { return m_cancel && m_cancel->load(); }
    bool Take(const AVPacket* packet, std::string* detail);
    bool TakePicture(const AVPacket* packet, std::string* detail);
    bool TakeAac(const AVPacket* packet, std::string* detail);
    bool TakeG711(const AVPacket* packet, std::string* detail);
    bool Finish(std::string* detail);
    void Report(double fraction);

    const RecordStreams& m_streams;
    const std::atomic<bool>* m_cancel;
    const CRecordConverter::ProgressFn& m_progress;
    Mp4Muxer m_muxer;
    RecordPacketSource m_source;
    std::deque<av_handles::PacketPtr> m_ahead;
    std::optional<ConvertStretch> m_stretch;
    int64_t m_nFirstPictureMs = 0;  // on the first recording's packet clock
    int64_t m_nOriginMs = 0;        // subtracted from every time: the MP4's 0
    int64_t m_nShiftMs = 0;         // added to the times of the piece being read
    int64_t m_nEndMs = 0;           // the last piece's stretch end, on the first piece's clock
    int64_t m_nLastPictureMs = -1;  // on the MP4's clock; -1 before the first
    std::unique_ptr<G711AacEncoder> m_encoder;
    av_handles::BsfPtr m_adtsFilter;
    AudioTimeline m_aacTimeline;
    int m_nVideoStream = -1;
    int m_nAudioStream = -1;
    bool m_bKeySeen = false;
    int m_nPictures = 0;
    double m_reported = -1.0;
};
