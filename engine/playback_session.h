#pragma once
// The inside of one playback session (see player_core.h for what it does and what its owner may
// call): it owns the input, the two decoders, the two packet queues, the renderer, the sound
// output and four workers: the read thread fills the queues, the video and audio threads decode
// and present, the sync thread chooses their waits from the audio and video clocks. The
// operations run on the owner's thread; the session reports back only by messages posted to the
// notify window. Engine-internal: it names FFmpeg's types, which stay inside the engine.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/sound_gatherer.h"
#include "engine/av_handles.h"
#include "engine/heard_audio_clock.h"
#include "engine/pcm_converter.h"
#include "engine/player_core.h"
#include "engine/sound_stall_watch.h"
#include "engine/sync_delays.h"
#include "platform/messages.h"
#include "platform/sync.h"
#include "platform/wave_format.h"

extern "C" {
#include <libavutil/rational.h>
}

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;
class CD3DRender;
class CMediaInput;
class CPacketQueue;
class CSoundOut;
struct InputStream;
struct SnapshotEvidence;

class CPlaybackSession {
public:
    CPlaybackSession();
    ~CPlaybackSession();
    CPlaybackSession(const CPlaybackSession&) = delete;
    CPlaybackSession& operator=(const CPlaybackSession&) = delete;

    // CPlayerCore's operations, with the meaning and the threads player_core.h gives them.
    int Attach(platform::WindowHandle videoWindow, platform::WindowHandle notifyWindow);
    int OpenFile(const char* path);
    const std::string& GetOpenError() const { return m_openError; }
    RecordedClock GetRecordedClock() const;
    ActivityTimeline GetActivity() const;
    const std::string& GetFilePath() const { return m_strFilePath; }
    int Play();
    void Pause();
    void StepFrame();
    void StepBack();
    void SetSpeed(int speedCode);
    int SeekTo(int64_t targetMs);
    int64_t GetDuration() const;
    int32_t GetPosition() const;
    int GetFrameRate() const;
    int TakeSnapshot(const char* path, const SnapshotStamp& stamp);
    bool GetPictureSize(int& width, int& height) const;
    int StopPlay();
    bool IsOpened() const { return m_bOpened.load() != 0; }
    bool IsPlaying() const { return m_bPlaying.load() != 0; }
    void SetPictureObserver(std::function<void(int64_t pictureMs)> observer);
    int64_t GetHeardAudioMs() const;
    int64_t GetSeekTargetUnderWay() const;
    void SetSoundMuted(bool muted);
    void SetShownSize(int width, int height);
    void SetPictureLeadMs(int64_t leadMs) { m_nPictureLeadMs = leadMs; }

private:
    // The length of the blocks the decoded sound is gathered into. The output's ring holds five,
    // 200 ms ahead of the loudspeaker: enough to outlast its 50 ms look at a held block and the
    // device's own reporting, whatever the decoder's frame length.
    static constexpr int kSoundBlockMs = 40;
    static constexpr uint32_t kJoinLimitMs = 5000;

    // OpenFile's steps; each false with the reason in m_openError.
    bool OpenInput(const char* path);
    bool OpenVideo();
    bool OpenAudio();
    AVCodecContext* OpenDecoder(const InputStream& stream, bool useThreads);
    int StartRenderer(int width, int height);
    int OpenSoundOut();
    void StartWorkers();
    // Lets the video thread present one more picture and hold it there.
    void HoldAtNextPicture();
    void PauseAtNormalSpeed();
    void ResumeFromHeldPicture();
    bool Fail(std::string reason);

    // The one way down, from any state: the workers end first, then what they used is released.
    void Teardown();
    bool AnyWorkerStarted();
    void EndWorkers();
    void OpenEveryWait();
    void ClearClocksAndDelays();
    void ReleaseRenderer();
    void ReleaseDecodersAndInput();

    // Worker bodies, one per source file.
    void ReadThread();
    bool IdleAtEndOfInput();
    bool QueueWithRoom(AVPacket* packet);
    bool WaitForRoom(CPacketQueue* queue);
    bool SeekInsteadOfQueueing(AVPacket* packet);
    void SeekInput();
    void BeginLanding(int64_t videoTargetMs, int64_t audioTargetMs);
    void ChangeReadOrder();
    void TakeWantedOrder();

    void VideoThread();
    bool DecodeVideoPacket(AVPacket* packet, int serial, AVFrame* frame);
    bool TimeUntimedPicture(AVFrame* frame);
    bool HandleVideoPicture(AVFrame* frame, int64_t packetDts, int serial);
    bool LandsBeforeTarget(const AVFrame* frame);
    void KeepLandingCandidate(const AVFrame* frame, int64_t packetDts, int serial);
    bool ShowLandingCandidate();
    bool ShowPicture(AVFrame* frame, int64_t packetDts, int serial);
    void NotePictureSpacing(int64_t pictureMs);
    int64_t PresentationMs(const AVFrame* frame) const;
    bool PresentPicture(AVFrame* picture, int64_t pictureTs, int64_t packetDts);
    bool OnVideoStarved(AVFrame* frame);
    bool HoldAtStepGate();

    // Steps back (player_core_step_back.cpp), on the video thread.
    bool ServeStepsBack();
    bool StepBackOnce();
    bool PresentNextCached();
    bool PresentCached(size_t index);
    void RequestBackLanding(int64_t shownMs);
    bool HandleBackLandingPicture(AVFrame* frame, int64_t packetDts, int serial);
    void KeepForSteppingBack(const AVFrame* frame, int64_t pictureMs, int64_t packetDts);
    void NoteSteppedPicture(const AVFrame* frame, int64_t pictureMs, int64_t packetDts);
    // Review (player_core_review.cpp), on the video thread.
    bool HandleReviewPicture(AVFrame* frame, int64_t packetDts, int serial);
    bool ReviewLandsOn(int64_t pictureMs) const;
    bool ShowReviewPicture(AVFrame* frame, int64_t pictureMs, int serial);
    bool AwaitReviewTurn(int64_t pictureMs, int serial);
    bool PresentReviewPicture(AVFrame* frame, int64_t pictureMs);
    bool WaitOutTheLastReviewPicture();
    bool DrainVideoDecoder(AVFrame* frame);
    void TakeShownSizeToDecoder();
    AVFrame* AsPlanar420(AVFrame* frame);
    bool EnsurePlanarFrame(int width, int height);
    void RefreshSnapshotCopy(const AVFrame* picture, int64_t pictureMs);
    void KeepSnapshotReference(const AVFrame* picture);
    void KeepSnapshotCopy(const AVFrame* picture);
    void WriteZoomedSnapshot(const char* path, const SnapshotEvidence& wholeEvidence, const SnapshotStamp& stamp);

    void SyncThread();
    bool SyncWithAudio();
    SyncDelays ChooseDelaysAtNormalSpeed();
    bool AwaitDelaysChosenFor(uint64_t intervalCount);
    void SleepUntilPictureDue(uint32_t intervalMs);
    bool WaitForItsSound(int64_t pictureMs, bool heldAtGate);
    int64_t PresentationDelayMs() const;
    bool StartsAPlace(int serial) const;
    bool StartAPlace(int64_t pictureMs, int serial, bool* showFirst);
    bool AwaitTheHeldSound(int serial);
    bool LetTheSoundGoOnceShown(uint64_t presentsBefore, int serial);
    void LetTheSoundGo(int serial);

    void AudioThread();
    void DropSoundOfTheOldPlace();
    bool DecodeAudioPacket(AVPacket* packet, int serial, AVFrame* frame);
    bool HandleAudioFrame(AVFrame* frame, int64_t packetDts, int serial);
    bool AudioLandsBeforeTarget(const AVFrame* frame, int64_t frameTs);
    bool HoldUnheardSound(int64_t frameMs, int serial);
    bool SoundGoesUnheard() const;
    bool WriteGatheredBlock(int serial);
    bool HoldTheFirstSoundOfAPlace(int serial);
    bool SoundHeldForItsPicture(int serial) const;
    bool PlayOutTheEnd();
    bool WriteEndOfSound();
    void WriteSoundBlock();

    // Gates: true when `gate` opened and the session still runs; false means leave the loop.
    bool PassGate(platform::Event& gate);
    void NotifyEndOfFile();
    int64_t VideoUnitsToMs(int64_t value) const;
    int64_t AudioUnitsToMs(int64_t value) const;
    // A time stamp of the stream as a time on the session's clock: ms from the file's start.
    int64_t VideoClockMs(int64_t value) const;
    int64_t AudioClockMs(int64_t value) const;

    // The fields, grouped by who writes them. The owner is the thread the operations run on; the
    // workers are the read, video, audio and sync threads. Teardown ends the workers before it
    // releases or resets anything they use. No thread holds two of the session's locks at once.
    // Flags another thread reads without a lock are atomic: plain variables shared so would race.

    // Set by Attach and OpenFile on the owner's thread before the workers start; the workers only
    // read them, and Teardown releases them after the joins.
    platform::WindowHandle m_hVideoWnd = nullptr;
    platform::WindowHandle m_hNotifyWnd = nullptr;  // the decoder threads post the end of file to it
    CD3DRender* m_pRender = nullptr;  // the video thread presents through it
    // The read thread alone reads and seeks through it; the owner asks it for the activity found.
    std::unique_ptr<CMediaInput> m_pInput;
    bool m_bStampsByPacket = false;  // the input's packets carry their frames' own times
    // Each decoder is used by its own decoder thread alone.
    AVCodecContext* m_pVideoCodecCtx = nullptr;
    AVCodecContext* m_pAudioCodecCtx = nullptr;
    // The audio thread writes to it; any thread reads its playback clock (GetHeardAudioMs).
    CSoundOut* m_pSoundOut = nullptr;
    WAVEFORMATEX m_waveFormat{};
    RecordedClock m_recordedClock;
    std::string m_strFilePath;
    // The time bases timestamps are converted with: the stream's own for a container, whole
    // milliseconds for a recording, whose packets are stamped in ms.
    AVRational m_videoClockBase{1, 1000};
    AVRational m_audioClockBase{1, 1000};
    int m_nAudioSampleRate = 0;
    // The input's start time in ms, subtracted from every clock so that positions count from the
    // file's start.
    int64_t m_nOriginMs = 0;
    // Set before OpenFile; called on the video thread.
    std::function<void(int64_t)> m_pictureObserver;
    // Set by OpenFile, cleared by Teardown after the joins; read by the workers and the owner.
    std::atomic<int> m_nAudioStream{-1};
    std::atomic<int> m_nVideoStream{-1};
    std::atomic<int> m_bHasAudio{0};
    std::atomic<int> m_bHasVideo{0};
    // Kept at OpenFile and as a growing file grows (read thread), so that the polling thread
    // never reads a context that StopPlay frees. Any thread reads it.
    std::atomic<int64_t> m_nDurationMs{0};

    // Made with the session; each queue takes its own lock (packet_queue.h).
    std::unique_ptr<CPacketQueue> m_pAudioQueue;
    std::unique_ptr<CPacketQueue> m_pVideoQueue;

    // Owner's thread only.
    platform::Thread m_readThread;
    platform::Thread m_syncThread;
    platform::Thread m_audioThread;
    platform::Thread m_videoThread;
    std::atomic<int> m_bRenderReady{0};
    bool m_bStopped = false;  // StopPlay ran
    std::string m_openError;  // why the last OpenFile failed
    bool m_bSoundMuted = false;
    bool m_bSoundMuteControlled = false;  // SetSoundMuted was called

    // Written by the owner's thread, read by the workers and by the owner's polling thread.
    std::atomic<int> m_bRunning{0};
    std::atomic<int> m_bOpened{0};
    std::atomic<uint8_t> m_bPlaying{0};
    std::atomic<int> m_bStepMode{0};
    // The header gave no usable picture size: the renderer starts at the first picture's. Set by
    // OpenFile, taken by the video thread.
    std::atomic<int> m_bRenderStartPending{0};
    // The size the owner shows the pictures at, 0 when as large as the window; the video thread
    // takes it to the decoder between packets.
    std::atomic<int> m_nShownWidth{0};
    std::atomic<int> m_nShownHeight{0};
    // How far ahead of this session's own heard sound its pictures are aimed (SetPictureLeadMs,
    // any thread); read by the video and sync threads.
    std::atomic<int64_t> m_nPictureLeadMs{0};
    // A seek asked for: the owner (or the video thread, for a step back it cannot show from what
    // it kept) writes the target (ms), then sets the flag, both under m_csSeekRequest so that two
    // never write over each other; only the read thread clears the flag, once it has read the target.
    platform::CriticalSection m_csSeekRequest;
    std::atomic<int> m_bSeekRequest{0};
    std::atomic<int64_t> m_nSeekTarget{0};
    // The seek is a step back: it lands on the last picture before the target.
    std::atomic<int> m_bSeekBefore{0};
    // Steps back asked for by the owner and not yet served by the video thread.
    std::atomic<int> m_nStepsBackWanted{0};
    // The video thread has shown a picture by a step back: a Play lands anew at the one shown.
    std::atomic<int> m_bSteppedBack{0};

    // Gates and events. The owner opens and closes the run gate and opens the step gate, which the
    // video thread closes behind each picture it lets through. The sync thread closes its gate
    // while it computes, and the video thread waits for it before reading m_nVideoDelay. Manual
    // reset for the stop event: once Teardown sets it, every wait of every worker ends, however
    // many are waiting, until Teardown resets it after the joins.
    platform::Event m_hRunEvent{platform::ResetKind::Manual, false};
    platform::Event m_hStepEvent{platform::ResetKind::Manual, true};
    platform::Event m_hSyncGate{platform::ResetKind::Manual, true};
    platform::Event m_hStopEvent{platform::ResetKind::Manual, false};
    platform::Event m_hReaderDone{platform::ResetKind::Automatic, false};  // set by the read thread

    // Guarded by m_csSpeed: written by SetSpeed and StepFrame, read together by the sync thread.
    // The audio and video threads read the flags alone, atomically.
    platform::CriticalSection m_csSpeed;
    std::atomic<int> m_bSlow{0};
    std::atomic<int> m_bFast{0};
    std::atomic<int> m_nSpeed{0};

    // Guarded by m_csPosition: written by the audio, video, sync and read threads as the clock
    // they carry moves, read by GetPosition on any thread.
    mutable platform::CriticalSection m_csPosition;
    int32_t m_nPosition = 0;  // ms

    // Guarded by m_csDelta: written by the video thread, read by the sync thread and GetFrameRate.
    mutable platform::CriticalSection m_csDelta;
    int32_t m_nFrameDelta = 0;  // stream units

    // Guarded by m_csAudioFrame: written by the audio thread, read by the sync thread.
    platform::CriticalSection m_csAudioFrame;
    int m_nAudioFrameSamples = 0;

    // Guarded by m_csSnap: the copy of the last presented picture, refreshed by the video thread,
    // read by TakeSnapshot on the owner's thread.
    mutable platform::CriticalSection m_csSnap;
    AVFrame* m_pSnapFrame = nullptr;
    bool m_bSnapFrameOwned = false;  // its buffer is ours, not a reference to a decoded picture
    int64_t m_nSnapPictureMs = 0;    // position of the copy's picture

    // Seeks. The read thread performs a seek without stopping the decoders: it counts the seek in
    // m_nSeekSerial, and each packet carries the serial it was read under. A decoder thread that
    // meets a new serial flushes its own decoder (no decoder context is touched by two threads)
    // and discards what it still holds from before; then it discards what lies before the target,
    // so the first picture shown and the first sound written are those at the target.
    // Atomics written by the read thread, read by the decoder threads and the owner.
    std::atomic<int> m_bReadEof{0};
    std::atomic<int> m_nSeekSerial{0};
    std::atomic<int64_t> m_nLandVideoMs{0};  // target on the video clock, ms
    std::atomic<int64_t> m_nLandAudioMs{0};  // the same instant on the audio clock, ms
    // Set by the read thread at a seek, cleared by the decoder thread that acts on it.
    std::atomic<int> m_bAudioLanding{0};          // audio before m_nLandAudioMs is still discarded
    std::atomic<int> m_bSeekResetsFrameDelta{0};  // the video thread restarts its frame interval
    std::atomic<int> m_bAwaitKeyFrame{0};         // no picture is shown before a key frame
    std::atomic<int> m_bLandingBefore{0};  // the landing is a step back's: the picture before the target

    // Review. The owner sets the order the speed wants (a ReadOrder); the read thread moves the
    // input to it at the picture shown and lands there, and writes what the place it lands on
    // plays: its order, and whether every picture is shown at once (key frames too far apart to
    // review by). Read by the video thread.
    std::atomic<int> m_nWantedOrder{0};
    std::atomic<int> m_nPlaceOrder{0};
    std::atomic<int> m_bPlaceEveryPicture{0};
    // The landing comes from a change of order, not a seek: it shows the first key frame beyond the
    // picture shown, in the order's direction, rather than the one at the target.
    std::atomic<int> m_bLandingBeyondShown{0};

    // Atomics written by the video thread, read by the other workers and the owner.
    std::atomic<int> m_bVideoStarved{0};
    // The video thread waits at the step gate, or has been let through and not yet closed it.
    std::atomic<int> m_bAtStepGate{0};
    // The serial of the last picture presented: behind m_nSeekSerial until a seek shows its picture.
    std::atomic<int> m_nShownSerial{0};
    // Time in ms of the picture last handed to the renderer, -1 before the first: held, it is
    // the position.
    std::atomic<int64_t> m_nShownPictureMs{-1};
    // The video clock: presentation time in ms of the last picture let through to its wait,
    // 64-bit so that no stream's time stamps wrap it.
    std::atomic<int64_t> m_nVideoClockMs{0};
    // The video thread counts each picture whose interval it has measured; the sync thread notes
    // the count it saw before it chose the waits, so the wait a picture takes is chosen from its
    // own interval, not the last picture's.
    std::atomic<uint64_t> m_nIntervalsMeasured{0};

    // Atomics written by the audio thread, read by the other workers.
    std::atomic<int> m_bAudioStarved{0};
    // The input ended and the output has played all its sound.
    std::atomic<int> m_bSoundPlayedOut{0};

    // Atomics written by the sync thread, read by the decoder threads. The delays are in ms.
    std::atomic<uint32_t> m_nAudioDelay{0};
    std::atomic<uint32_t> m_nVideoDelay{0};
    std::atomic<uint64_t> m_nIntervalsChosenFor{0};
    // No sound has been heard for a while of playing time: the pictures keep their own pace and
    // carry the position.
    std::atomic<int> m_bSoundStopped{0};
    // The clocks have agreed once, so seeks are taken from now on: set by the sync and video
    // threads, read by SeekTo.
    std::atomic<int> m_bClockStarted{0};
    // Set once by whichever decoder thread reports the end first; read by the owner.
    std::atomic<int> m_bEndNotified{0};

    // Video thread only (between the joins, Teardown resets them).
    std::atomic<int64_t> m_nBaseTs{0};        // stream units (ms for a recording)
    std::atomic<uint32_t> m_nLastVideoTs{0};  // low 32 bits, stream units
    SwsContext* m_pPictureSws = nullptr;
    AVFrame* m_pPlanarFrame = nullptr;
    bool m_bRebaseRenderClock = false;  // recording without audio: re-base pacing after a hold
    bool m_bVideoDrained = false;       // the decoder was told the input ended
    int64_t m_nLastPacedDts = INT64_MIN;  // ms; last picture paced by its own time stamp
    int m_nPacedSpeed = 0;                // the speed code the pictures are paced at
    int m_nVideoDecoderSerial = 0;        // the seek serial the decoder was last fed under
    bool m_bLandedKeyFrame = false;       // since the seek, a key frame has been decoded
    int64_t m_nLastPictureMs = INT64_MIN; // presentation time of the last decoded picture
    int64_t m_nPictureSpacingMs = 40;     // the latest measured gap between two pictures
    AVFrame* m_pLandingFrame = nullptr;   // the last picture skipped on the way to the target
    int64_t m_nLandingPacketDts = 0;
    int m_nLandingSerial = 0;
    uint64_t m_nLastPictureDueMs = 0;  // when the last picture was due, TickMs64; 0 before the first
    bool m_bPictureShown = false;      // the first picture has been let through
    // Stepping back: the pictures decoded on the way to the one shown, by reference, in time order,
    // at most CPlayerCore::kStepBackCacheBytes; the pictures stepped through join them.
    struct KeptPicture {
        int64_t pictureMs = 0;
        int64_t packetDts = 0;
        av_handles::FramePtr frame;
        size_t bytes = 0;
    };
    std::vector<KeptPicture> m_keptPictures;
    size_t m_nKeptBytes = 0;
    bool m_bPresentingBackLanding = false;  // the landing's picture is being shown
    // Review pacing: when the last review picture was due (TickMs64, 0 before any) and its time.
    uint64_t m_nReviewDueTickMs = 0;
    int64_t m_nReviewPictureMs = 0;

    // Audio thread only; Teardown resets the converter and drops the gatherer after the joins.
    // Brings every frame to the output's format.
    CPcmConverter m_pcmConverter;
    // Gathers the converted sound into steady blocks; dropped by a seek.
    CSoundGatherer m_soundGatherer;
    CSoundGatherer::Block m_soundBlock;  // the block being written, its buffers reused
    int m_nAudioDecoderSerial = 0;
    int m_nSoundOutSerial = 0;  // the seek whose place the sound output holds sound of
    // Written by the audio thread, read by any thread under its own lock.
    CHeardAudioClock m_heardClock;

    // Sync thread only.
    CSoundStallWatch m_soundWatch;

    // Read thread only: the order the input was last moved to (a ReadOrder).
    int m_nAppliedOrder = 0;

    // The start of a place: the opening, or a seek's landing. Its first sound and its first
    // picture start together: the audio thread holds the first block of a place, and tells its
    // time here, until the video thread lets it go, at once when the first picture is due
    // after that sound, otherwise once the picture has reached the screen. Counted by seek
    // serial, so a seek made meanwhile ends the hold.
    std::atomic<int> m_nHeldSoundSerial{-1};  // the place whose first sound is held; audio thread
    std::atomic<int64_t> m_nHeldSoundMs{0};   // the held block's first sample, ms; audio thread
    std::atomic<int> m_nSoundLetGoSerial{-1};  // the place whose sound may be written; video thread
    int m_nSoundHeldForSerial = -1;  // audio thread only: the place whose first sound it has held
};
