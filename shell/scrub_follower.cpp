#include "shell/scrub_follower.h"

#include "shell/playback_view.h"

void CScrubFollower::Follow(int64_t) {
    if (m_bFollowing) return;
    CPlaybackView& shown = m_shown();
    if (!shown.IsOpened()) return;
    m_bFollowing = true;
    m_nShownKeyFrameMs = -1;
    // Held, a seek shows the picture it lands on and stays there, instead of playing on from it.
    m_bPlayOn = shown.IsPlaying();
    if (m_bPlayOn) shown.Pause();
}

void CScrubFollower::ShowKeyFrame(int64_t keyFrameLineMs) {
    if (!m_bFollowing || keyFrameLineMs == m_nShownKeyFrameMs) return;
    m_nShownKeyFrameMs = keyFrameLineMs;
    m_shown().SeekTo(keyFrameLineMs);
}

void CScrubFollower::Land(int64_t lineMs) {
    m_shown().SeekTo(lineMs);
    End();
}

void CScrubFollower::Abandon() { End(); }

void CScrubFollower::End() {
    if (m_bFollowing && m_bPlayOn) m_shown().Play();
    m_bFollowing = false;
    m_bPlayOn = false;
}
