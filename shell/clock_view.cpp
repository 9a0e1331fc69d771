/*
 * Keeps the recorded-clock label and the full-screen overlay in step with whatever m_shown
 * returns, refreshing both every kRefreshMs on a timer. Refresh computes the text, sets each
 * label's visibility from it, then places the labels; placement runs only for a visible label, so
 * a hidden one keeps its last place until it shows again.
 */
#include "shell/clock_view.h"

#include <QLabel>
#include <QWidget>

#include "shell/playback_view.h"
#include "shell/clock_zone_setting.h"

namespace {

constexpr int kRefreshMs = 200;
constexpr int kLabelMargin = 8;
// The status bar's buttons take its right end; the label stands just left of them.
constexpr int kStatusButtonsWidth = 90;

void StyleLabel(QLabel& label, const char* style) {
    label.setStyleSheet(style);
    // Mouse events pass through to the status bar or picture underneath.
    label.setAttribute(Qt::WA_TransparentForMouseEvents);
    label.hide();
}

}  // namespace

CClockView::CClockView(QWidget& statusBar, QWidget& picture, std::function<const CPlaybackView*()> shown)
    : m_statusBar(&statusBar),
      m_picture(&picture),
      m_label(new QLabel(&statusBar)),
      m_overlay(new QLabel(&picture)),
      m_shown(std::move(shown)) {
    m_label->setObjectName("recordedClockLabel");
    m_overlay->setObjectName("recordedClockOverlay");
    StyleLabel(*m_label, "color: rgb(192,192,192); background: transparent;");
    StyleLabel(*m_overlay, "color: white; background: rgba(0,0,0,150); padding: 4px 8px; font-size: 20px;");
    connect(&m_timer, &QTimer::timeout, this, [this] { Refresh(); });
    m_timer.start(kRefreshMs);
}

CClockView::~CClockView() {
    m_timer.stop();
    // The labels are children of widgets the caller owns, so they are deleted here explicitly; if
    // a parent has already destroyed one, its QPointer is null and the delete does nothing.
    delete m_label.data();
    delete m_overlay.data();
}

void CClockView::ToggleOverlay() {
    m_bOverlayWanted = !m_bOverlayWanted;
    Refresh();
}

QString CClockView::LabelText() const { return m_label && m_label->isVisible() ? m_label->text() : QString(); }

void CClockView::Refresh() {
    // Any of these widgets may have been destroyed by its owner, which turns its QPointer null;
    // Refresh then does nothing.
    if (!m_label || !m_overlay || !m_picture) return;
    const CPlaybackView* shown = m_shown();
    const RecordedClock clock = shown && shown->IsOpened() ? shown->GetRecordedClock() : RecordedClock{};
    // An absent or unopened session gives an unknown clock and empty text, which hides both
    // labels.
    const QString text = clock.IsKnown() ? ShownClockText(clock, shown->GetPosition()) : QString();
    m_label->setText(text);
    m_overlay->setText(text);
    m_label->setVisible(!text.isEmpty());
    // The picture pane counts as full screen while it is a top-level window.
    const bool fullScreen = m_picture->isWindow();
    m_overlay->setVisible(!text.isEmpty() && fullScreen && m_bOverlayWanted);
    PlaceLabel();
    PlaceOverlay(fullScreen);
}

void CClockView::PlaceLabel() {
    if (!m_statusBar || !m_label->isVisible()) return;
    m_label->adjustSize();
    // With a status bar 800 wide and a label 120 wide, x = 800 - 90 - 120 - 8 = 582; a bar too
    // narrow for that clamps x to 0.
    const int x = m_statusBar->width() - kStatusButtonsWidth - m_label->width() - kLabelMargin;
    m_label->move(std::max(0, x), (m_statusBar->height() - m_label->height()) / 2);
    m_label->raise();
}

void CClockView::PlaceOverlay(bool fullScreen) {
    if (!fullScreen || !m_overlay->isVisible()) return;
    m_overlay->adjustSize();
    m_overlay->move(2 * kLabelMargin, 2 * kLabelMargin);
    m_overlay->raise();
}
