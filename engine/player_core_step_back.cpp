// The video thread stepping back: the picture before the one shown comes from the pictures kept
// since the last landing when they hold it, and otherwise from a landing on it, which decodes
// forward from the key frame before it and keeps what it decodes on the way.

#include <algorithm>

#include "engine/playback_session.h"
#include "engine/render/d3d_render.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace {

size_t BufferBytes(const AVFrame* frame) {
    size_t bytes = 0;
    for (const AVBufferRef* buffer : frame->buf) bytes += buffer ? buffer->size : 0;
    return bytes;
}

}  // namespace

// Playing or held at the run gate with the next picture in hand: the steps are served, and the
// thread holds at the step gate. False when the session stops.
bool CPlaybackSession::ServeStepsBack() {
    if (!StepBackOnce()) return true;
    return HoldAtStepGate();
}

// One step back; false when a landing was asked for instead of a picture shown: the picture in
// hand is then from before it.
bool CPlaybackSession::StepBackOnce() {
    --m_nStepsBackWanted;
    const int64_t shownMs = m_nShownPictureMs;
    const auto before = std::find_if(m_keptPictures.rbegin(), m_keptPictures.rend(),
                                     [shownMs](const KeptPicture& kept) { return kept.pictureMs < shownMs; });
    if (before == m_keptPictures.rend()) {
        RequestBackLanding(shownMs);
        return false;
    }
    return PresentCached(static_cast<size_t>(std::distance(before, m_keptPictures.rend()) - 1));
}

// Stepping forward after steps back: the next kept picture, while one lies between the picture
// shown and the one in hand. False when none does.
bool CPlaybackSession::PresentNextCached() {
    const int64_t shownMs = m_nShownPictureMs;
    const auto next = std::find_if(m_keptPictures.begin(), m_keptPictures.end(),
                                   [shownMs](const KeptPicture& kept) { return kept.pictureMs > shownMs; });
    if (next == m_keptPictures.end()) return false;
    return PresentCached(static_cast<size_t>(next - m_keptPictures.begin()));
}

bool CPlaybackSession::PresentCached(size_t index) {
    KeptPicture& kept = m_keptPictures[index];
    m_bSteppedBack = 1;
    PresentPicture(kept.frame.get(), kept.packetDts, kept.packetDts);
    return true;
}

// Written as the owner writes a seek, under the same lock; a seek asked for meanwhile wins.
void CPlaybackSession::RequestBackLanding(int64_t shownMs) {
    platform::CsGuard guard(m_csSeekRequest);
    if (m_bSeekRequest) return;
    m_nSeekTarget = shownMs;
    m_bSeekBefore = 1;
    m_bSeekRequest = 1;
}

// A step back's landing: every picture before the target is kept, the last of them the one to
// show; the first at or after the target (the picture stepped back from) shows it, and is itself
// shown by the next step forward. With nothing before the target, the target's picture stays.
bool CPlaybackSession::HandleBackLandingPicture(AVFrame* frame, int64_t packetDts, int serial) {
    if (!m_bLandedKeyFrame) {
        if (!frame->key_frame) return true;
        m_bLandedKeyFrame = true;
    }
    m_pRender->Flush();
    m_nBaseTs = packetDts;
    const int64_t pictureMs = PresentationMs(frame);
    NotePictureSpacing(pictureMs);
    if (pictureMs != AV_NOPTS_VALUE && pictureMs < m_nLandVideoMs) {
        KeepLandingCandidate(frame, packetDts, serial);
        KeepForSteppingBack(frame, pictureMs, packetDts);
        return true;
    }
    m_bPresentingBackLanding = true;
    m_bSteppedBack = 1;
    const bool keepRunning = ShowLandingCandidate();
    m_bPresentingBackLanding = false;
    if (!keepRunning) return false;
    m_bAwaitKeyFrame = 0;
    return ShowPicture(frame, packetDts, serial);
}

// The pictures nearest the target are the ones steps back need: the oldest go past the bound.
void CPlaybackSession::KeepForSteppingBack(const AVFrame* frame, int64_t pictureMs, int64_t packetDts) {
    av_handles::FramePtr kept = av_handles::NewFrame();
    if (!kept || av_frame_ref(kept.get(), frame) < 0) return;
    const size_t bytes = BufferBytes(frame);
    m_keptPictures.push_back({pictureMs, packetDts, std::move(kept), bytes});
    m_nKeptBytes += bytes;
    while (m_nKeptBytes > CPlayerCore::kStepBackCacheBytes && m_keptPictures.size() > 1) {
        m_nKeptBytes -= m_keptPictures.front().bytes;
        m_keptPictures.erase(m_keptPictures.begin());
    }
}

// A picture stepped to joins the kept ones after them, so that steps back from it need no
// landing; played on, the kept pictures are behind and go.
void CPlaybackSession::NoteSteppedPicture(const AVFrame* frame, int64_t pictureMs, int64_t packetDts) {
    if (!m_bStepMode) {
        m_keptPictures.clear();
        m_nKeptBytes = 0;
        return;
    }
    if (m_keptPictures.empty() || pictureMs == AV_NOPTS_VALUE || pictureMs <= m_keptPictures.back().pictureMs) return;
    KeepForSteppingBack(frame, pictureMs, packetDts);
}
