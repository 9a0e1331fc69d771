/*
 * Shows a borderless tooltip window that takes no focus, centred above a pointer. ShowAbove stores
 * the pointer and text, finds the screen under the pointer (or the primary one) and sizes the
 * window from the current picture, or a fixed empty frame, plus the border and a text row.
 * SetPicture swaps the picture and, while visible, places the window again. paintEvent draws the
 * picture, or a black frame, and centres the text below it.
 */
#include "shell/preview_bubble.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <algorithm>

namespace {

constexpr int kBorder = 2;
constexpr int kTextHeight = 18;
// Clear of the pointer and of the strip above the slider.
constexpr int kGapAbovePointer = 14;
constexpr QSize kEmptyPicture{240, 135};

}  // namespace

CPreviewBubble::CPreviewBubble() : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setObjectName("previewBubble");
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QRect CPreviewBubble::PlaceAbove(QPoint pointer, QSize size, const QRect& screen) {
    // For a pointer at (500,400) and a size of 244x157: left 500-122=378, top 400-14-157=229.
    QRect place(pointer.x() - size.width() / 2, pointer.y() - kGapAbovePointer - size.height(), size.width(), size.height());
    if (screen.isEmpty()) return place;
    // The max keeps the clamp's range valid when the bubble is wider than the screen; it then sits
    // at the screen's left edge.
    place.moveLeft(std::clamp(place.left(), screen.left(), std::max(screen.left(), screen.right() + 1 - size.width())));
    place.moveTop(std::max(place.top(), screen.top()));
    return place;
}

QSize CPreviewBubble::PictureSize() const { return m_picture.isNull() ? kEmptyPicture : m_picture.size(); }

QSize CPreviewBubble::BubbleSize() const {
    const QSize picture = PictureSize();
    // With no picture yet: 240+4 by 135+18+4, so 244x157.
    return {picture.width() + 2 * kBorder, picture.height() + kTextHeight + 2 * kBorder};
}

void CPreviewBubble::ShowAbove(QPoint pointer, const QString& text) {
    m_pointer = pointer;
    m_strText = text;
    const QScreen* screen = QGuiApplication::screenAt(pointer);
    if (!screen) screen = QGuiApplication::primaryScreen();
    setGeometry(PlaceAbove(pointer, BubbleSize(), screen ? screen->geometry() : QRect()));
    if (!isVisible()) show();
    update();
}

void CPreviewBubble::SetPicture(const QImage& picture) {
    m_picture = picture;
    // A new picture may differ in size, so the window is placed again around the same pointer.
    if (isVisible()) ShowAbove(m_pointer, m_strText);
}

void CPreviewBubble::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 22, 30));
    const QRect picture(QPoint(kBorder, kBorder), PictureSize());
    if (m_picture.isNull()) painter.fillRect(picture, Qt::black);
    else painter.drawImage(picture.topLeft(), m_picture);
    painter.setPen(QColor(192, 192, 192));
    painter.drawText(QRect(kBorder, picture.bottom() + 1, picture.width(), kTextHeight), Qt::AlignCenter, m_strText);
}
