#pragma once
// The picture pane following the slider's thumb while it is dragged: what plays is held, and
// brought to the key frame under the thumb each time one is found (a newer one replacing a seek
// still waiting: the views ask again until taken); the release lands on the exact picture, as a
// click does, and what played plays on. On a grid every tile follows, by the grid's own seeks.
//
// User-interface thread only.

#include <cstdint>
#include <functional>

class CPlaybackView;

class CScrubFollower {
public:
    explicit CScrubFollower(std::function<CPlaybackView&()> shown) : m_shown(std::move(shown)) {}

    // The thumb is dragged to lineMs: the first call holds what plays.
    void Follow(int64_t lineMs);
    bool IsFollowing() const { return m_bFollowing; }
    // The key frame under the thumb lies at keyFrameLineMs.
    void ShowKeyFrame(int64_t keyFrameLineMs);
    // The thumb was let go at lineMs (or the slider clicked there).
    void Land(int64_t lineMs);
    // The pointer left the slider during a drag: the picture stays where the drag brought it.
    void Abandon();

private:
    void End();

    const std::function<CPlaybackView&()> m_shown;
    bool m_bFollowing = false;
    bool m_bPlayOn = false;  // it played when the drag began
    int64_t m_nShownKeyFrameMs = -1;
};
