/*
 * Stands in for an on-screen window: the renderer presents into it and asks whether it is usable,
 * while tests and tools set its size, visibility, zoom and paint mode and read back the last
 * picture, its destination, time and count. One mutex guards all state, and the condition variable
 * lets a caller wait for a number of presents. In paint-on-demand mode each present marks the
 * picture unpainted until PaintNow.
 */
#include "platform/offscreen_video_target.h"

#include <chrono>
#include <cstring>

#include "platform/sync.h"

namespace platform {

uint32_t PresentedPixels::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    uint32_t pixel = 0;
    // Row y starts y * strideBytes in and pixel x is 4 bytes further; memcpy reads the word
    // without assuming the byte vector's alignment.
    std::memcpy(&pixel, bytes.data() + static_cast<size_t>(y) * strideBytes + static_cast<size_t>(x) * 4,
                sizeof pixel);
    return pixel;
}

OffscreenVideoTarget::OffscreenVideoTarget(int clientWidth, int clientHeight)
    : m_clientWidth(clientWidth), m_clientHeight(clientHeight) {
    // Registered as a window before as a video target; the destructor undoes them in reverse
    // order.
    m_handle = RegisterWindow(this);
    RegisterVideoTarget(m_handle, this);
}

OffscreenVideoTarget::~OffscreenVideoTarget() {
    UnregisterVideoTarget(m_handle);
    UnregisterWindow(m_handle);
}

void OffscreenVideoTarget::SetClientSize(int width, int height) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clientWidth = width;
    m_clientHeight = height;
}

void OffscreenVideoTarget::SetVisible(bool visible) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_visible = visible;
}

void OffscreenVideoTarget::SetMinimised(bool minimised) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_minimised = minimised;
}

void OffscreenVideoTarget::SetZoom(const PictureZoom& zoom) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_zoom.zoom = zoom;
    // The count goes up on every call, even with an unchanged zoom, so a reader comparing counts
    // sees each change.
    ++m_zoom.changes;
}

ShownZoom OffscreenVideoTarget::Zoom() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_zoom;
}

uint64_t OffscreenVideoTarget::PresentCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_presentCount;
}

uint32_t OffscreenVideoTarget::LastPresentTickMs() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastPresentTickMs;
}

Rect OffscreenVideoTarget::LastDestRect() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastDest;
}

PresentedPixels OffscreenVideoTarget::LastPicture() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastPicture;
}

bool OffscreenVideoTarget::WaitForPresentCount(uint64_t count, uint32_t timeoutMs) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate is checked before waiting and after each wake, so a count already reached
    // returns at once; false means the timeout passed first.
    return m_presented.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [&] { return m_presentCount >= count; });
}

void OffscreenVideoTarget::SetPresentObserver(PresentObserver observer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_observer = std::move(observer);
}

Rect OffscreenVideoTarget::ClientRect() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return Rect{0, 0, m_clientWidth, m_clientHeight};
}

bool OffscreenVideoTarget::IsUsable() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_visible && !m_minimised && m_clientWidth > 0 && m_clientHeight > 0;
}

void OffscreenVideoTarget::Present(const PresentedPicture& picture) {
    PresentObserver observer;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        observer = m_observer;
    }
    // Outside the lock, so an observer may ask the target about itself.
    if (observer) observer(picture);

    std::lock_guard<std::mutex> lock(m_mutex);
    // Rows are copied with their stride, so the copy keeps the layout of the picture presented.
    const size_t size = static_cast<size_t>(picture.strideBytes) * static_cast<size_t>(picture.height);
    // assign() keeps the capacity, so a steady stream of pictures of one size allocates nothing.
    m_lastPicture.bytes.assign(picture.pixels, picture.pixels + size);
    m_lastPicture.width = picture.width;
    m_lastPicture.height = picture.height;
    m_lastPicture.strideBytes = picture.strideBytes;
    m_lastDest = picture.dest;
    m_lastPresentTickMs = TickMs();
    ++m_presentCount;
    // Unpainted only in paint-on-demand mode; otherwise the picture counts as painted at once.
    m_unpainted = m_paintsOnDemand;
    // Wakes every WaitForPresentCount caller to recheck its count.
    m_presented.notify_all();
}

void OffscreenVideoTarget::SetPaintsOnDemand(bool onDemand) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_paintsOnDemand = onDemand;
}

void OffscreenVideoTarget::PaintNow() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_unpainted) return;
    m_unpainted = false;
}

bool OffscreenVideoTarget::HasPaintedLastPicture() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_unpainted;
}

void OffscreenVideoTarget::ClearPresented() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Drops only the pixels; the count, time and destination rectangle stay.
    m_lastPicture = PresentedPixels{};
}

void OffscreenVideoTarget::Deliver(const Message&) {}

}  // namespace platform
