// The video thread at review speeds: only key frames reach it (or, for a file whose key frames lie
// far apart, every picture), each shown when its share of the time has passed, and no sound.

#include <algorithm>

#include "engine/media_input.h"
#include "engine/playback_session.h"
#include "engine/playback_speed.h"
#include "engine/render/d3d_render.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace {

// A picture later than this behind its time starts the schedule afresh rather than racing.
constexpr uint64_t kReviewLongestLateMs = 500;
// How often a wait for a picture's turn looks for a seek or another speed.
constexpr uint32_t kReviewTurnLookMs = 10;
constexpr int64_t kReviewAtOnceMs = 1;

bool IsBackwards(int order) { return order == static_cast<int>(ReadOrder::kKeyFramesBackward); }

}  // namespace

bool CPlaybackSession::HandleReviewPicture(AVFrame* frame, int64_t packetDts, int serial) {
    int64_t pictureMs = PresentationMs(frame);
    if (pictureMs == AV_NOPTS_VALUE) pictureMs = VideoClockMs(packetDts);
    if (m_bAwaitKeyFrame) {
        if (!ReviewLandsOn(pictureMs)) return true;
        m_bAwaitKeyFrame = 0;
        m_pRender->Flush();
        m_nReviewDueTickMs = 0;  // the schedule starts at the landing
    }
    return ShowReviewPicture(frame, pictureMs, serial);
}

// A seek lands on the first picture at or beyond its target in the direction of review; a change
// of speed on the first one beyond the picture shown, so nothing is shown twice.
bool CPlaybackSession::ReviewLandsOn(int64_t pictureMs) const {
    const bool backwards = IsBackwards(m_nPlaceOrder);
    if (m_bLandingBeyondShown) {
        // Read here, not when the landing was asked for: the picture in hand then may have been
        // shown since.
        const int64_t shownMs = m_nShownPictureMs;
        if (shownMs < 0) return true;
        return backwards ? pictureMs < shownMs : pictureMs > shownMs;
    }
    const int64_t targetMs = m_nLandVideoMs;
    return backwards ? pictureMs <= targetMs : pictureMs >= targetMs;
}

bool CPlaybackSession::ShowReviewPicture(AVFrame* frame, int64_t pictureMs, int serial) {
    if (!AwaitReviewTurn(pictureMs, serial)) return false;
    if (!PassGate(m_hRunEvent)) return false;
    if (StartsAPlace(serial)) LetTheSoundGo(serial);  // review writes no sound to hold for it
    if (serial != m_nSeekSerial || m_bSeekRequest) return true;
    if (!PresentReviewPicture(frame, pictureMs)) return true;
    m_nShownSerial = serial;
    return HoldAtStepGate();
}

// Each picture is shown its share of the time after the one before: the recorded time between
// them divided by the speed. The schedule counts from when the last one was due, so decoding and
// presenting do not slow it. False when the session stops.
bool CPlaybackSession::AwaitReviewTurn(int64_t pictureMs, int serial) {
    const PlaybackSpeed& speed = PlaybackSpeedOrNormal(m_nSpeed);
    uint64_t nowMs = platform::TickMs64();
    const bool paced = speed.keyFramesOnly && !m_bPlaceEveryPicture && m_nReviewDueTickMs != 0;
    uint64_t dueMs = nowMs;
    if (paced) dueMs = m_nReviewDueTickMs + static_cast<uint64_t>(ReviewWallMs(speed, pictureMs - m_nReviewPictureMs));
    if (dueMs + kReviewLongestLateMs < nowMs) dueMs = nowMs;
    while (nowMs < dueMs && serial == m_nSeekSerial && !m_bSeekRequest && m_nSpeed == speed.code) {
        if (m_hStopEvent.Wait(static_cast<uint32_t>(std::min<uint64_t>(dueMs - nowMs, kReviewTurnLookMs)))) return false;
        nowMs = platform::TickMs64();
    }
    m_nReviewDueTickMs = std::min(dueMs, nowMs);
    m_nReviewPictureMs = pictureMs;
    return m_bRunning != 0;
}

// At once, whatever the window has painted: at these speeds a picture may replace one unseen.
bool CPlaybackSession::PresentReviewPicture(AVFrame* frame, int64_t pictureMs) {
    AVFrame* picture = AsPlanar420(frame);
    if (!picture) return false;
    if (m_bRenderStartPending.exchange(0)) {
        m_pRender->Start(static_cast<uint32_t>(picture->width), static_cast<uint32_t>(picture->height));
    }
    RefreshSnapshotCopy(picture, pictureMs);
    m_pRender->SetEveryPictureSeen(false);
    const int pushed = m_pRender->PushFrame(picture, picture->width, picture->height, kReviewAtOnceMs);
    // Back at a speed paced by the pictures' stamps, the renderer's clock starts afresh.
    m_bRebaseRenderClock = true;
    m_nVideoClockMs = pictureMs;
    {
        platform::CsGuard guard(m_csPosition);
        m_nPosition = static_cast<int32_t>(pictureMs);
    }
    m_bClockStarted = 1;
    if (!pushed) return true;
    m_nShownPictureMs = pictureMs;
    if (m_pictureObserver) m_pictureObserver(pictureMs);
    return true;
}

// The last key frame is shown its share too: up to the end of the file forwards, the start
// backwards. Once per landing; false when the session stops.
bool CPlaybackSession::WaitOutTheLastReviewPicture() {
    const int order = m_nPlaceOrder;
    if (order == static_cast<int>(ReadOrder::kEveryPacket) || m_nReviewDueTickMs == 0) return true;
    const int64_t endMs = IsBackwards(order) ? 0 : m_nDurationMs.load();
    const bool keepRunning = AwaitReviewTurn(endMs, m_nSeekSerial);
    m_nReviewDueTickMs = 0;
    return keepRunning;
}
