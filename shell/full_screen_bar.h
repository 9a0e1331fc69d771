#pragma once
// In full screen the control bar is gone: the pointer at the picture's bottom edge brings up a bar
// over the picture's foot with the position (and the recorded time, when known) and the activity
// strip with the marked clip and a line where the picture is. It stays while the pointer is over
// it; a click on the strip seeks there. A timer follows the pointer and what plays, one file or a
// grid, which is asked through a function so that a replaced session is never kept.
//
// User-interface thread only.

#include <QTimer>
#include <QWidget>
#include <functional>

#include "engine/record/activity_finder.h"
#include "engine/recorded_clock.h"
#include "shell/activity_strip.h"
#include "shell/clip_marks.h"

class CPlaybackView;

class CFullScreenBar : public QWidget {
public:
    CFullScreenBar(QWidget& picture, std::function<CPlaybackView*()> shown, std::function<ClipMarks()> marks);

    // "0:01:05 / 0:20:00", with the recorded time after it when known.
    const QString& Text() const { return m_text; }
    // Told the moment under the pointer over the bar's strip, as the window's own strip tells
    // it, so that the preview follows the pointer in full screen too; nothing when it leaves.
    void SetHoverWatch(CActivityStrip::HoverWatch watch) { m_hoverWatch = std::move(watch); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void Refresh();
    bool PointerWantsBar(const QWidget& picture) const;
    QRect StripRect() const;
    // The strip with the room around it that a click or a hover on it may take.
    QRect StripReach() const;
    void EndHover();

    std::function<CPlaybackView*()> m_shown;
    std::function<ClipMarks()> m_marks;
    QTimer m_timer;
    ActivityTimeline m_timeline;
    ClipMarks m_shownMarks;
    int64_t m_nDurationMs = 0;
    int64_t m_nPositionMs = 0;
    RecordedClock m_clock;
    QString m_text;
    CActivityStrip::HoverWatch m_hoverWatch;
    bool m_bHovering = false;
};
