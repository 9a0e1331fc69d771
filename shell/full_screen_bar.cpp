/*
 * Draws the full-screen bar over the foot of the picture and drives it from a timer. Every
 * kBarRefreshMs, Refresh decides whether the bar is wanted and, if so, copies position, duration,
 * timeline, marks and clock from the shown session and repaints. paintEvent draws only those
 * copies, and the mouse handlers use them to seek or to tell the hover watch the moment under the
 * pointer; EndHover tells the watch once when the hover ends.
 */
#include "shell/full_screen_bar.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>

#include "shell/activity_strip.h"
#include "shell/clock_zone_setting.h"
#include "shell/playback_view.h"

namespace {

constexpr int kBarRefreshMs = 150;
// The pointer this close to the bottom brings the bar up; over the bar it stays.
constexpr int kEdgePixels = 6;
constexpr int kBarHeight = 52;
constexpr int kMargin = 14;
constexpr int kStripTop = 32;
constexpr int kBarStripHeight = 10;
constexpr int kTextPixels = 15;

QString BarPositionText(int64_t ms) {
    // For 3,725,000 ms this gives 1:02:05; hours are neither padded nor capped.
    return QStringLiteral("%1:%2:%3")
        .arg(ms / 3'600'000)
        .arg(ms / 60'000 % 60, 2, 10, QChar('0'))
        .arg(ms / 1000 % 60, 2, 10, QChar('0'));
}

}  // namespace

CFullScreenBar::CFullScreenBar(QWidget& picture, std::function<CPlaybackView*()> shown, std::function<ClipMarks()> marks)
    : QWidget(&picture), m_shown(std::move(shown)), m_marks(std::move(marks)) {
    setObjectName("fullScreenBar");
    // Tracking makes mouseMoveEvent arrive without a button held, which the hover preview needs.
    setMouseTracking(true);
    hide();
    connect(&m_timer, &QTimer::timeout, this, [this] { Refresh(); });
    m_timer.start(kBarRefreshMs);
}

void CFullScreenBar::Refresh() {
    QWidget& picture = *parentWidget();
    const CPlaybackView* shown = m_shown();
    const bool wanted = picture.isWindow() && shown && shown->IsOpened() && PointerWantsBar(picture);
    // Hiding also ends any hover, so a preview never stays up after the bar goes.
    if (!wanted) {
        EndHover();
        hide();
        return;
    }
    // Refitted to the picture's width and bottom on each tick, so a resized picture is followed
    // within one refresh.
    setGeometry(0, picture.height() - kBarHeight, picture.width(), kBarHeight);
    m_timeline = shown->GetTimeline();
    m_nDurationMs = shown->GetDuration();
    m_nPositionMs = shown->GetPosition();
    m_shownMarks = m_marks();
    m_text = BarPositionText(m_nPositionMs) + QStringLiteral(" / ") + BarPositionText(m_nDurationMs);
    m_clock = shown->GetRecordedClock();
    if (m_clock.IsKnown()) m_text += QStringLiteral("     ") + ShownClockText(m_clock, m_nPositionMs);
    show();
    raise();
    update();
}

bool CFullScreenBar::PointerWantsBar(const QWidget& picture) const {
    const QPoint pointer = picture.mapFromGlobal(QCursor::pos());
    if (!picture.rect().contains(pointer)) return false;
    // With a picture 1080 high, a hidden bar needs the pointer at y 1074 or below, while a shown
    // one stays down to y 1028; this larger reach is what keeps the bar up while the pointer is
    // over it.
    const int reach = isVisible() ? kBarHeight : kEdgePixels;
    return pointer.y() >= picture.height() - reach;
}

QRect CFullScreenBar::StripRect() const {
    // Kept at least one pixel wide even when the bar is narrower than its two margins.
    return QRect(kMargin, kStripTop, std::max(1, width() - 2 * kMargin), kBarStripHeight);
}

void CFullScreenBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 170));
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(kTextPixels);
    painter.setFont(font);
    painter.drawText(QRect(kMargin, 6, width() - 2 * kMargin, kStripTop - 8), Qt::AlignLeft | Qt::AlignVCenter, m_text);
    const QRect strip = StripRect();
    PaintTimeline(painter, strip, m_timeline, m_nDurationMs, m_shownMarks);
    // The position line is 3 pixels wide, centred on x, and reaches 3 pixels above and below the
    // strip.
    const int x = strip.left() + StripXForMs(m_nPositionMs, m_nDurationMs, strip.width());
    painter.fillRect(x - 1, strip.top() - 3, 3, strip.height() + 6, QColor(0, 200, 230));
}

// The strip grown by 6 pixels above and below, so a click or hover slightly off it still counts.
QRect CFullScreenBar::StripReach() const { return StripRect().adjusted(0, -6, 0, 6); }

void CFullScreenBar::mousePressEvent(QMouseEvent* event) {
    const QRect strip = StripReach();
    CPlaybackView* shown = m_shown();
    const QPoint at = event->position().toPoint();
    // The seek uses the duration copied at the last Refresh, not one read now.
    if (!strip.contains(at) || !shown || !shown->IsOpened()) return;
    shown->SeekTo(StripMsForX(at.x() - strip.left(), m_nDurationMs, strip.width()));
}

// The preview shows above the bar, not over the strip under the pointer.
void CFullScreenBar::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    const QPoint at = event->position().toPoint();
    // No watch, a pointer outside the strip's reach, or an unknown duration ends the hover instead
    // of reporting a moment.
    if (!m_hoverWatch || !StripReach().contains(at) || m_nDurationMs <= 0) return EndHover();
    const QRect strip = StripRect();
    const int x = at.x() - strip.left();
    const StripContent content{true, m_timeline, m_nDurationMs, m_clock};
    m_bHovering = true;
    // The point passed is the bar's top edge at the pointer's x, in screen coordinates.
    m_hoverWatch(StripMsForX(x, m_nDurationMs, strip.width()), mapToGlobal(QPoint(at.x(), 0)),
                 StripHoverText(content, x, strip.width()));
}

void CFullScreenBar::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    EndHover();
}

void CFullScreenBar::EndHover() {
    // The watch is told only once per hover, so the hide on every tick while the bar is unwanted
    // does not call it again.
    if (!m_bHovering) return;
    m_bHovering = false;
    if (m_hoverWatch) m_hoverWatch(std::nullopt, QPoint(), QString());
}
