/*
 * Turns whatever is playing into a strip over the position slider and answers questions about that
 * strip. A 250 ms timer calls Refresh, which places the strip just above the slider, pulls a
 * StripContent from the callback, keeps its timeline, duration, clock and region, and repaints.
 * paintEvent then draws them with PaintTimeline and PaintRegionFound. The free functions convert
 * between milliseconds and pixels, find neighbouring activity starts and build the hover text. The
 * widget uses them for its tooltip or, when a hover watch is set, to report the moment under the
 * pointer. Clip marks arrive only through SetMarks; Refresh never touches them.
 */
#include "shell/activity_strip.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cstdlib>

#include "panels/pane_texts.h"
#include "platform/qt/window_video_target.h"
#include "shell/clock_zone_setting.h"
#include "shell/playback_view.h"

namespace {

constexpr int kStripRefreshMs = 250;
// Four pixels tall, set one pixel above the slider's top edge by Refresh.
constexpr int kStripHeight = 4;
// A jump from within the first moments of a stretch goes on to the next one; back, from within
// about a second of its start, to the one before, as a chapter key does: a reviewer pressing back
// again a moment after landing wants the earlier stretch, not the same start once more.
constexpr int64_t kJumpSlackMs = 500;
constexpr int64_t kBackSlackMs = 1'000;
// The pointer this close to a clock's jump mark tells of the jump.
constexpr int kClockJumpHoverPx = 3;

QColor ColourOf(TimelineSpanKind kind) {
    switch (kind) {
        case TimelineSpanKind::Activity: return QColor(255, 160, 0);
        case TimelineSpanKind::Gap: return QColor(90, 90, 90);
        case TimelineSpanKind::Damage: return QColor(220, 40, 40);
        case TimelineSpanKind::ClockJump: return QColor(0, 200, 255);
    }
    // Reached only for a kind value outside the four named; such a span is drawn invisible.
    return Qt::transparent;
}

// Hours are neither padded nor wrapped, so 3 725 000 ms gives 1:02:05.
QString OffsetText(int64_t ms) {
    return QString("%1:%2:%3").arg(ms / 3'600'000).arg(ms / 60'000 % 60, 2, 10, QChar('0')).arg(ms / 1000 % 60, 2, 10, QChar('0'));
}

}  // namespace

// Multiplies before dividing and clamps into the file, so 30 000 ms of a 120 000 ms file on a
// 400-pixel strip gives x 100. Times outside the file land on the strip's edges, and a zero or
// negative duration or width puts everything at 0.
int StripXForMs(int64_t timeMs, int64_t durationMs, int width) {
    if (durationMs <= 0 || width <= 0) return 0;
    return int(std::clamp<int64_t>(timeMs, 0, durationMs) * width / durationMs);
}

// The floored inverse: x 100 on that strip gives 30 000 ms. A pointer past either end reads as 0
// or as the full duration.
int64_t StripMsForX(int x, int64_t durationMs, int width) {
    if (durationMs <= 0 || width <= 0) return 0;
    return std::clamp(x, 0, width) * durationMs / width;
}

// Returns the first match in list order, which is the nearest only when spans are kept in start
// order. At 10 000 ms, a start at 10 400 is passed over and one at 10 600 is taken.
std::optional<int64_t> NextActivityStart(const ActivityTimeline& timeline, int64_t positionMs) {
    for (const TimelineSpan& span : timeline.spans) {
        if (span.kind == TimelineSpanKind::Activity && span.startMs > positionMs + kJumpSlackMs) return span.startMs;
    }
    return std::nullopt;
}

// Keeps overwriting, so the last match in list order wins. At 10 000 ms, a start at 9 200 is
// passed over and one at 8 900 is taken.
std::optional<int64_t> PreviousActivityStart(const ActivityTimeline& timeline, int64_t positionMs) {
    std::optional<int64_t> found;
    for (const TimelineSpan& span : timeline.spans) {
        if (span.kind == TimelineSpanKind::Activity && span.startMs < positionMs - kBackSlackMs) found = span.startMs;
    }
    return found;
}

QString StripHoverText(const ActivityTimeline& timeline, const RecordedClock& clock, int64_t atMs, int64_t slackMs,
                       const QString& noRecording) {
    const QString time = clock.IsKnown() ? ShownClockText(clock, atMs) : OffsetText(atMs);
    // Each gap is widened by slackMs on both sides and stays half-open at its end. With 300 ms of
    // slack, atMs 4 800 counts for a gap starting at 5 000.
    const bool inGap = std::any_of(timeline.spans.begin(), timeline.spans.end(), [&](const TimelineSpan& span) {
        return span.kind == TimelineSpanKind::Gap && atMs + slackMs >= span.startMs && atMs - slackMs < span.endMs;
    });
    return inGap ? time + QStringLiteral("  ") + noRecording : time;
}

QString StripHoverText(const StripContent& content, int x, int width) {
    for (const TimelineSpan& span : content.timeline.spans) {
        // Jumps are explained only when the clock is known, because the text quotes clock
        // readings.
        if (span.kind != TimelineSpanKind::ClockJump || !content.clock.IsKnown()) continue;
        // The hit test is in pixels, so a jump stays easy to hover in a file of any length: within
        // 3 pixels either side of its post. The first jump in reach wins.
        if (std::abs(StripXForMs(span.startMs, content.durationMs, width) - x) > kClockJumpHoverPx) continue;
        return ExtraPaneText(kClockSetBackExtraEntry, "clock set back") + ": " +
               ShownClockText(content.clock.WithoutJumpAt(span.startMs), span.startMs) + " \u2192 " +
               ShownClockText(content.clock, span.startMs);
    }
    const int64_t atMs = StripMsForX(x, content.durationMs, width);
    // One pixel's worth of time becomes the slack; 3 600 000 ms on 400 pixels gives 9 000 ms, and
    // a zero width gives none.
    const int64_t pixelMs = width > 0 ? content.durationMs / width : 0;
    return StripHoverText(content.timeline, content.clock, atMs, pixelMs,
                          ExtraPaneText(kNoRecordingExtraEntry, "no recording"));
}

StripContent StripContentOf(const CPlaybackView* shown) {
    // With nothing open, shown is false, which hides the strip on the next refresh.
    if (!shown || !shown->IsOpened()) return {};
    return {true, shown->GetTimeline(), shown->GetDuration(), shown->GetRecordedClock()};
}

CActivityStrip::CActivityStrip(QWidget& parent, QWidget& slider, std::function<StripContent()> content)
    : QWidget(&parent), m_slider(slider), m_content(std::move(content)) {
    setObjectName("activityStrip");
    setMouseTracking(true);
    // Hidden until the first refresh places it over the slider: else it shows with its parent, at
    // the corner and at a widget's default size, until the timer first fires.
    hide();
    // The strip changes only on these ticks, so it lags what plays by up to 250 ms.
    connect(&m_timer, &QTimer::timeout, this, [this] { Refresh(); });
    m_timer.start(kStripRefreshMs);
}

void CActivityStrip::Refresh() {
    const QRect slider = m_slider.geometry();
    // Follows the slider on every tick in case the layout moved it. The top clamps at 0 when the
    // slider sits at its parent's top.
    setGeometry(slider.left(), std::max(0, slider.top() - kStripHeight - 1), slider.width(), kStripHeight);
    raise();
    StripContent content = m_content();
    m_timeline = std::move(content.timeline);
    m_nDurationMs = content.durationMs;
    m_clock = std::move(content.clock);
    m_region = std::move(content.region);
    // The first tick with something open also reveals the strip hidden by the constructor.
    setVisible(content.shown);
    update();
}

void PaintTimeline(QPainter& painter, const QRect& area, const ActivityTimeline& timeline, int64_t durationMs,
                   const ClipMarks& marks) {
    const int width = area.width();
    auto x = [&](int64_t ms) { return area.left() + StripXForMs(ms, durationMs, width); };
    painter.fillRect(area, QColor(20, 40, 50));
    // The walked part runs to the end once the walk is complete, otherwise to walkedMs, in a
    // lighter shade than the rest.
    const int walked = x(timeline.complete ? durationMs : timeline.walkedMs) - area.left();
    painter.fillRect(area.left(), area.top(), walked, area.height(), QColor(40, 70, 85));
    for (const TimelineSpan& span : timeline.spans) {
        if (span.kind == TimelineSpanKind::ClockJump) continue;
        const int left = x(span.startMs);
        // At least 2 pixels wide, so spans shorter than a pixel stay visible.
        painter.fillRect(left, area.top(), std::max(2, x(span.endMs) - left), area.height(), ColourOf(span.kind));
    }
    // The clock's jumps as posts over whatever lies around them.
    for (const TimelineSpan& span : timeline.spans) {
        // Drawn in a second pass so these posts cover the spans drawn before them.
        if (span.kind == TimelineSpanKind::ClockJump)
            painter.fillRect(x(span.startMs) - 1, area.top(), 2, area.height(), ColourOf(span.kind));
    }
    // The clip as a light band, its marks as white posts; a lone mark's band runs to the file's
    // end or from its start, as the export takes it.
    if (const std::optional<std::pair<int64_t, int64_t>> clip = marks.Stretch(durationMs)) {
        const int left = x(clip->first);
        painter.fillRect(left, area.top(), std::max(1, x(clip->second) - left), area.height(),
                         QColor(255, 255, 255, 110));
    }
    // Each set mark is a 3-pixel post centred on its x, drawn after the band so it shows on top.
    for (const std::optional<int64_t>& mark : {marks.startMs, marks.endMs}) {
        if (mark) painter.fillRect(x(*mark) - 1, area.top(), 3, area.height(), Qt::white);
    }
}

void PaintRegionFound(QPainter& painter, const QRect& area, const RegionFound& region, int64_t durationMs) {
    if (!region.shown) return;
    const int width = area.width();
    auto x = [&](int64_t ms) { return area.left() + StripXForMs(ms, durationMs, width); };
    const QColor colour = QColor::fromRgb(platform::kSearchedRegionColour);
    if (region.searching)
        painter.fillRect(area.left(), area.bottom(), x(region.searchedMs) - area.left(), 1, colour.lighter(130));
    for (const TimelineSpan& span : region.spans) {
        const int left = x(span.startMs);
        painter.fillRect(left, area.top(), std::max(2, x(span.endMs) - left), area.height(), colour);
    }
}

void CActivityStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintTimeline(painter, rect(), m_timeline, m_nDurationMs, m_marks);
    PaintRegionFound(painter, rect(), m_region, m_nDurationMs);
}

void CActivityStrip::SetMarks(const ClipMarks& marks) {
    // Refresh leaves the marks alone, so this repaint is what makes them appear.
    m_marks = marks;
    update();
}

bool CActivityStrip::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    // With a watch set, no tooltip shows; mouseMoveEvent hands the text to the watch instead.
    if (m_hoverWatch) return true;  // the watch shows it
    const auto* help = static_cast<QHelpEvent*>(event);
    // Rebuilt from the kept copies, so the text matches what was last painted rather than calling
    // the callback again.
    const StripContent shown{true, m_timeline, m_nDurationMs, m_clock, m_region};
    QToolTip::showText(help->globalPos(), StripHoverText(shown, help->pos().x(), width()), this);
    return true;
}

void CActivityStrip::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    if (!m_hoverWatch) return;
    const int x = event->position().toPoint().x();
    const StripContent shown{true, m_timeline, m_nDurationMs, m_clock, m_region};
    m_hoverWatch(StripMsForX(x, m_nDurationMs, width()), event->globalPosition().toPoint(),
                 StripHoverText(shown, x, width()));
}

void CActivityStrip::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // An empty moment tells the watch that the pointer has left.
    if (m_hoverWatch) m_hoverWatch(std::nullopt, QPoint(), QString());
}
