#include "platform/qt/window_video_target.h"

#include <QEvent>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/qt/draw_kit.h"
#include "platform/qt/posted_window_calls.h"
#include "platform/qt/wnd.h"

namespace platform {
namespace {

bool ChangesUsability(QEvent::Type type) {
    switch (type) {
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
    case QEvent::ParentChange:
    case QEvent::ScreenChangeInternal:
        return true;
    default:
        return false;
    }
}

// Copies rows into `buffer`, re-using it when the size is unchanged so that a steady stream of
// pictures allocates nothing.
void CopyPicture(const PresentedPicture& picture, PictureBuffer& buffer) {
    if (!buffer.HasSize(picture.width, picture.height)) buffer = PictureBuffer::Allocate(picture.width, picture.height);
    if (buffer.IsNull()) return;
    const size_t rowBytes = static_cast<size_t>(picture.width) * 4;
    for (int y = 0; y < picture.height; ++y)
        std::memcpy(buffer.Pixels() + static_cast<size_t>(y) * buffer.StrideBytes(),
                    picture.pixels + static_cast<size_t>(y) * picture.strideBytes, rowBytes);
}

// The buffer's pixels as an image, without a copy: valid while the buffer is.
QImage ImageOf(const PictureBuffer& buffer) {
    return QImage(static_cast<const uchar*>(buffer.Pixels()), buffer.Width(), buffer.Height(), buffer.StrideBytes(),
                  QImage::Format_RGB32);
}

// The pane's size in the screen's own pixels, which is what the renderer scales pictures to.
Rect DevicePixels(const Rect& logical, qreal ratio) {
    return Rect{0, 0, qRound(logical.Width() * ratio), qRound(logical.Height() * ratio)};
}

// The largest rectangle of logical pixels that a rectangle of device pixels covers whole: at a
// fractional ratio the pixels along its edges are shared with the bars, which are filled.
QRect InsideInLogicalPixels(const QRect& device, qreal ratio) {
    const int left = static_cast<int>(std::ceil(device.left() / ratio));
    const int top = static_cast<int>(std::ceil(device.top() / ratio));
    const int right = static_cast<int>(std::floor((device.right() + 1) / ratio));  // exclusive
    const int bottom = static_cast<int>(std::floor((device.bottom() + 1) / ratio));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// Where a picture made for another pane size goes in this one: as large as fits, centred.
Rect FitKeepingAspect(const QSize& picture, const Rect& client) {
    if (picture.isEmpty() || client.IsEmpty()) return client;
    const double scale =
        std::min(double(client.Width()) / picture.width(), double(client.Height()) / picture.height());
    const int width = qRound(picture.width() * scale), height = qRound(picture.height() * scale);
    const int left = client.left + (client.Width() - width) / 2, top = client.top + (client.Height() - height) / 2;
    return Rect{left, top, left + width, top + height};
}

// The zoom outline: its distance from the picture's edges and its largest width, logical pixels.
constexpr int kOutlineMargin = 8;
constexpr int kOutlineLargestWidth = 160;

bool IsWellFormed(const PresentedPicture& picture) {
    return picture.pixels && picture.width > 0 && picture.height > 0 &&
           picture.strideBytes >= static_cast<int64_t>(picture.width) * 4;
}

bool IsWellFormed(const PictureBuffer& buffer) {
    return IsWellFormed(PresentedPicture{buffer.Pixels(), buffer.Width(), buffer.Height(), buffer.StrideBytes(), {}});
}

}  // namespace

WindowVideoTarget::WindowVideoTarget() = default;

WindowVideoTarget::~WindowVideoTarget() { Detach(); }

void WindowVideoTarget::Attach(CWnd* window) {
    Detach();
    if (!window || !window->GetSafeHwnd()) return;
    m_pWindow = window;
    m_hWindow = window->GetSafeHwnd();
    window->installEventFilter(this);
    WatchTopLevel();
    RefreshState();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hRepaint = m_hWindow;
    }
    RegisterVideoTarget(m_hWindow, this);
}

void WindowVideoTarget::Detach() {
    if (m_hWindow) UnregisterVideoTarget(m_hWindow);
    m_hWindow = nullptr;
    if (m_pWindow) m_pWindow->removeEventFilter(this);
    if (m_pTopLevel) m_pTopLevel->removeEventFilter(this);
    m_pWindow.clear();
    m_pTopLevel.clear();
    m_shown = PictureBuffer();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_picture = PictureBuffer();
    m_bNewPicture = true;
    m_bUnpainted = false;
    m_bUsable = false;
    m_rcClient = Rect{};
    m_hRepaint = nullptr;
}

void WindowVideoTarget::WatchTopLevel() {
    QWidget* topLevel = m_pWindow ? m_pWindow->window() : nullptr;
    if (topLevel == m_pTopLevel.data()) return;
    if (m_pTopLevel) m_pTopLevel->removeEventFilter(this);
    m_pTopLevel = topLevel;
    if (topLevel && topLevel != m_pWindow.data()) topLevel->installEventFilter(this);
}

void WindowVideoTarget::RefreshState() {
    Rect client;
    bool usable = false;
    if (m_pWindow && m_pWindow->GetSafeHwnd()) {
        m_pWindow->GetClientRect(&client);
        const QWidget* topLevel = m_pWindow->window();
        usable = m_pWindow->isVisible() && !topLevel->isMinimized() && !client.IsEmpty();
        m_ratio = m_pWindow->devicePixelRatioF();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rcClient = DevicePixels(client, m_ratio);
    m_bUsable = usable;
}

bool WindowVideoTarget::eventFilter(QObject* watched, QEvent* event) {
    if (ChangesUsability(event->type())) {
        // A window turned popup (full screen) and back has another top-level window to watch.
        if (event->type() == QEvent::ParentChange && watched == m_pWindow.data()) WatchTopLevel();
        RefreshState();
    }
    return QObject::eventFilter(watched, event);
}

void WindowVideoTarget::Paint(QPainter& dc, const Rect& client) {
    // A window moved to a screen of another density learns it here at the latest.
    if (m_pWindow && m_pWindow->devicePixelRatioF() != m_ratio) RefreshState();
    const bool newPicture = TakeNewestPicture();
    if (m_shown.IsNull()) {
        dc.fillRect(ToQRect(client), Qt::black);
        return;
    }
    // The picture is already at the pane's device pixels: undoing the painter's scale draws it 1:1,
    // where the scale would stretch it and soften every edge.
    const qreal ratio = dc.device()->devicePixelRatioF();
    // The destination is in device pixels too; a picture of its size is copied as it is. One made
    // for the pane's size before a resize (full screen while paused) is scaled to fit until the
    // renderer hands over one of the new size.
    const Rect current = DevicePixels(client, ratio);
    const bool madeForThisSize = m_rcShownMadeFor == current;
    const QSize shownSize(m_shown.Width(), m_shown.Height());
    const QRect dest = ToQRect(madeForThisSize ? m_rcShownDest : FitKeepingAspect(shownSize, current));
    // Only the bars beside the picture are blackened: a fill under it would write every pixel of
    // the pane once more for each picture.
    for (const QRect& bar : QRegion(ToQRect(client)).subtracted(QRegion(InsideInLogicalPixels(dest, ratio))))
        dc.fillRect(bar, Qt::black);
    dc.save();
    dc.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio), true);
    if (!madeForThisSize) dc.setRenderHint(QPainter::SmoothPixmapTransform);
    dc.drawImage(dest, ImageOf(m_shown));
    dc.restore();
    m_rcShownLogical = InsideInLogicalPixels(dest, ratio);
    PaintZoomOutline(dc, m_rcShownLogical);
    PaintOutlinedArea(dc, m_rcShownLogical);
    if (newPicture) NotePainted();
}

// The whole picture as a small frame in the picture's lower right corner, the part on screen
// drawn inside it: the reviewer sees where in the scene they are.
void WindowVideoTarget::PaintZoomOutline(QPainter& dc, const QRect& picture) const {
    const PictureZoom zoom = CurrentZoom();
    if (zoom.IsWhole() || picture.width() < 4 * kOutlineMargin || picture.height() < 4 * kOutlineMargin) return;
    const int width = std::clamp(picture.width() / 5, 2 * kOutlineMargin, kOutlineLargestWidth);
    const int height = std::max(1, width * picture.height() / picture.width());
    const QRect whole(picture.right() - kOutlineMargin - width, picture.bottom() - kOutlineMargin - height, width,
                      height);
    const QRect part(whole.left() + qRound(zoom.left * width), whole.top() + qRound(zoom.top * height),
                     std::max(2, qRound(zoom.Span() * width)), std::max(2, qRound(zoom.Span() * height)));
    dc.save();
    dc.fillRect(whole, QColor(0, 0, 0, 120));
    dc.setBrush(Qt::NoBrush);
    dc.setPen(QColor(192, 192, 192));
    dc.drawRect(whole.adjusted(0, 0, -1, -1));
    dc.setPen(QColor(255, 196, 0));
    dc.drawRect(part.adjusted(0, 0, -1, -1));
    dc.restore();
}

// Clipped to the picture: a region partly out of the zoomed part shows the edges in view.
void WindowVideoTarget::PaintOutlinedArea(QPainter& dc, const QRect& picture) const {
    if (!m_outlinedArea || picture.isEmpty()) return;
    const PictureArea shown = AreaOnShownPart(CurrentZoom(), *m_outlinedArea);
    const auto x = [&](double fraction) { return picture.left() + qRound(fraction * picture.width()); };
    const auto y = [&](double fraction) { return picture.top() + qRound(fraction * picture.height()); };
    const QRect outline = QRect(QPoint(x(shown.left), y(shown.top)), QPoint(x(shown.right) - 1, y(shown.bottom) - 1));
    dc.save();
    dc.setClipRect(picture);
    dc.setBrush(Qt::NoBrush);
    dc.setPen(QPen(QColor::fromRgb(kSearchedRegionColour), 2));
    dc.drawRect(outline.adjusted(1, 1, -1, -1));
    dc.restore();
}

void WindowVideoTarget::SetOutlinedArea(const std::optional<PictureArea>& area) {
    if (m_outlinedArea == area) return;
    m_outlinedArea = area;
    if (m_pWindow) m_pWindow->update();
}

void WindowVideoTarget::SetZoom(const PictureZoom& zoom) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_zoom.zoom == zoom) return;
        m_zoom.zoom = zoom;
        ++m_zoom.changes;
    }
    // The outline follows at once; the picture when the renderer has cut the new part.
    if (m_pWindow) m_pWindow->update();
}

PictureZoom WindowVideoTarget::CurrentZoom() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_zoom.zoom;
}

ShownZoom WindowVideoTarget::Zoom() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_zoom;
}

Rect WindowVideoTarget::ShownPictureRect() const {
    if (m_shown.IsNull() || m_rcShownLogical.isEmpty()) return Rect{};
    const QRect& r = m_rcShownLogical;
    return Rect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

// Smoothed over about eight pictures: one slow paint does not swing the aim of the next ones.
void WindowVideoTarget::NotePainted() {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bUnpainted) return;
    m_bUnpainted = false;
    ++m_counts.painted;
    const int64_t sampleUs = std::chrono::duration_cast<std::chrono::microseconds>(now - m_presentedAt).count();
    int64_t& smoothedUs = m_counts.presentToPaintUs;
    smoothedUs = m_counts.painted == 1 ? sampleUs : smoothedUs + (sampleUs - smoothedUs) / 8;
}

// The picture changes hands rather than being shared, so that neither thread writes into or frees
// a buffer the other one reads.
// True when a picture not painted before was taken.
bool WindowVideoTarget::TakeNewestPicture() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bNewPicture) return false;
    m_bNewPicture = false;
    m_rcShownDest = m_rcDest;
    m_rcShownMadeFor = m_rcMadeFor;
    if (m_picture.IsNull()) {
        m_shown = PictureBuffer();
        return false;
    }
    // Swapped, not copied: the renderer's next picture is written into the buffer shown until
    // now, so neither side allocates and no picture is copied twice on its way to the screen.
    std::swap(m_shown, m_picture);
    return m_bUnpainted;
}

Rect WindowVideoTarget::ClientRect() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_rcClient;
}

bool WindowVideoTarget::IsUsable() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bUsable;
}

void WindowVideoTarget::Present(const PresentedPicture& picture) {
    if (!IsWellFormed(picture)) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        CopyPicture(picture, m_picture);
        NotePresented(picture.dest);
    }
    PostRepaint();
}

void WindowVideoTarget::PresentBuffer(PictureBuffer& buffer, const Rect& dest) {
    if (!IsWellFormed(buffer)) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::swap(m_picture, buffer);
        NotePresented(dest);
    }
    PostRepaint();
}

// Under m_mutex, once m_picture holds the new picture.
void WindowVideoTarget::NotePresented(const Rect& dest) {
    m_rcDest = dest;
    m_rcMadeFor = m_rcClient;
    m_bNewPicture = true;
    if (m_bUnpainted) ++m_counts.replacedUnpainted;
    m_bUnpainted = true;
    m_presentedAt = std::chrono::steady_clock::now();
    ++m_counts.presented;
}

bool WindowVideoTarget::HasPaintedLastPicture() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_bUnpainted;
}

int64_t WindowVideoTarget::PresentToPaintUs() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_counts.presentToPaintUs;
}

WindowVideoTarget::PaintCounts WindowVideoTarget::Counts() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_counts;
}

void WindowVideoTarget::ClearPresented() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_picture = PictureBuffer();
        m_rcDest = Rect{};
        m_bNewPicture = true;
        m_bUnpainted = false;  // nothing is waiting to be seen any more
    }
    PostRepaint();
}

void WindowVideoTarget::PostRepaint() {
    WindowHandle window;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        window = m_hRepaint;
    }
    // A window destroyed meanwhile takes nothing; the paint shows whatever picture is newest then.
    PostInvalidate(window);
}

}  // namespace platform
