#pragma once
// Whether something moves inside one region of the picture, judged on small grey copies of that
// region taken a few times a second. Each copy is compared with a background that follows slow
// changes: daylight, rain, the sensor's and the encoder's noise. A pixel has changed when it stands
// further from the background than the noise does, after the region's overall brightness shift
// (a cloud, a light switched on) is taken out; the region moves when a share of its pixels has
// changed in a few copies running, so one noisy copy finds nothing. Where it moves, the background
// learns slower, so a person standing still is not taken into it at once.
//
// Pure: one thread feeds it; no clock of its own, every time comes with its picture.

#include <cstdint>
#include <vector>

#include "engine/record/activity_finder.h"

class CRegionMotion {
public:
    // Settled on clips of a noisy scene (sensor noise of about 8 grey levels before encoding),
    // slow light changes and people or cars crossing a tenth to a quarter of the region.
    static constexpr int kChangedLevel = 22;          // grey levels from the background
    static constexpr int kChangedPerMille = 25;       // share of the region's pixels that changed
    static constexpr int kHoldPictures = 2;           // copies running that must move
    static constexpr int64_t kStillEndsMs = 1000;     // still this long ends a stretch
    static constexpr int64_t kJoinWithinMs = 1500;    // stretches closer than this are one
    static constexpr float kLearnStill = 0.06f;       // background's step towards a still pixel
    static constexpr float kLearnMoving = 0.01f;      // and towards a pixel that changed

    // Forgets the background, for a picture that does not follow the last one (after a seek or a
    // gap): the next copy is the background, and a stretch under way ends at the last movement.
    void Restart();
    // One grey copy of the region, width x height bytes, rows packed, at timeMs. Copies of a
    // different size restart the background.
    void Add(int64_t timeMs, const uint8_t* grey, int width, int height);
    // Ends a stretch under way; the found stretches are then final.
    void Finish();
    // The stretches found so far, in time order, as activity spans.
    const std::vector<TimelineSpan>& Found() const { return m_found; }
    // Whether the last copy counted as moving (for tests and the progress view).
    bool LastMoved() const { return m_lastMoved; }

private:
    bool Moves(const uint8_t* grey);
    void Learn(const uint8_t* grey);
    void NoteMovement(int64_t timeMs, bool moved);
    void CloseStretch();

    std::vector<float> m_background;
    std::vector<uint8_t> m_changed;  // per pixel, of the last copy
    int m_width = 0;
    int m_height = 0;
    int m_movingRun = 0;
    int64_t m_runStartMs = 0;
    bool m_inStretch = false;
    int64_t m_stretchStartMs = 0;
    int64_t m_lastMovingMs = 0;
    bool m_lastMoved = false;
    std::vector<TimelineSpan> m_found;
};
