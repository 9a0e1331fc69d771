#pragma once
// A thin strip along the position slider that shows where in the file something moves, where the
// recording has no frames, where it was damaged and where the recorder's clock was set back, drawn
// as the background walk finds them. Hovering it shows the recorded time (or the offset) at the
// pointer, and at a clock's jump the times it was set from and to. It also answers where the
// next and the previous activity start, for the keys that jump there.
//
// User-interface thread only; a timer asks what is playing (one session, or the camera grid's
// selected tile) for what is known so far.

#include <QPoint>
#include <QString>
#include <QTimer>

class QPainter;
class QRect;
#include <QWidget>
#include <functional>
#include <optional>

#include "engine/record/activity_finder.h"
#include "shell/clip_marks.h"
#include "shell/region_search_view.h"

#include "engine/recorded_clock.h"

class CPlaybackView;

// What the strip shows: nothing while nothing plays.
struct StripContent {
    bool shown = false;
    ActivityTimeline timeline;
    int64_t durationMs = 0;
    RecordedClock clock;  // for the time under the pointer
    RegionFound region{};  // a search in a drawn region, over the rest
};

// What plays: its timeline on its line, while it has anything open.
StripContent StripContentOf(const CPlaybackView* shown);

// The x of a time on a strip width pixels wide showing durationMs, and back.
int StripXForMs(int64_t timeMs, int64_t durationMs, int width);
int64_t StripMsForX(int x, int64_t durationMs, int width);
// The start of the first activity after positionMs (with a little slack, so a jump lands past the
// stretch it is in), or of the last one before it; nothing when there is none.
std::optional<int64_t> NextActivityStart(const ActivityTimeline& timeline, int64_t positionMs);
std::optional<int64_t> PreviousActivityStart(const ActivityTimeline& timeline, int64_t positionMs);

// What hovering the strip at atMs says: the recorded time there (the offset when the clock is not
// known), and over a stretch without frames, noRecording after it. A stretch within slackMs of
// atMs counts: one narrower than a pixel is drawn wider than it is.
QString StripHoverText(const ActivityTimeline& timeline, const RecordedClock& clock, int64_t atMs, int64_t slackMs,
                       const QString& noRecording);
// What hovering the strip at pixel x shows: at a clock's jump (within a few pixels), what the clock was
// set from and to; elsewhere the recorded time there, or the offset when the clock is unknown.
QString StripHoverText(const StripContent& content, int x, int width);

// Draws a timeline of a file durationMs long into area: the part walked so far, activity, gaps,
// damage, the clock's jumps and the marked clip.
void PaintTimeline(QPainter& painter, const QRect& area, const ActivityTimeline& timeline, int64_t durationMs,
                   const ClipMarks& marks);

// Draws a region search over a timeline drawn into area: a line along its foot as far as searched,
// while it searches, and what it found in a colour of its own.
void PaintRegionFound(QPainter& painter, const QRect& area, const RegionFound& region, int64_t durationMs);

class CActivityStrip : public QWidget {
public:
    CActivityStrip(QWidget& parent, QWidget& slider, std::function<StripContent()> content);

    const ActivityTimeline& Timeline() const { return m_timeline; }
    // The marked clip, drawn over the strip.
    void SetMarks(const ClipMarks& marks);
    const ClipMarks& Marks() const { return m_marks; }
    // Instead of the tooltip: the moment under the pointer (ms on the line), where the pointer is
    // on the screen and what the tooltip would say, as the pointer moves; nothing when it leaves.
    using HoverWatch = std::function<void(std::optional<int64_t> atMs, QPoint globalPoint, const QString& text)>;
    void SetHoverWatch(HoverWatch watch) { m_hoverWatch = std::move(watch); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void Refresh();

    QWidget& m_slider;
    std::function<StripContent()> m_content;
    QTimer m_timer;
    ActivityTimeline m_timeline;
    int64_t m_nDurationMs = 0;
    RecordedClock m_clock;
    RegionFound m_region;
    ClipMarks m_marks;
    HoverWatch m_hoverWatch;
};
