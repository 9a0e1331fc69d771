#pragma once
// The small window above the pointer that shows a picture of the moment under it and that
// moment's recorded time, while the pointer hovers the position slider or the activity strip (in
// full screen, the bar's strip).
// Until the first picture comes it shows the time over an empty frame of the usual size; after
// that, the last picture stays until the next replaces it, so a moving pointer sees no flicker.
//
// User-interface thread only.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

class CPreviewBubble : public QWidget {
public:
    CPreviewBubble();

    // Where the bubble goes for a pointer at `pointer`: centred above it, kept on `screen`; size
    // is the bubble's own.
    static QRect PlaceAbove(QPoint pointer, QSize size, const QRect& screen);

    // Shows the bubble above the pointer with the text; the picture stays as it was.
    void ShowAbove(QPoint pointer, const QString& text);
    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize BubbleSize() const;
    QSize PictureSize() const;

    QImage m_picture;
    QString m_strText;
    QPoint m_pointer;
};
