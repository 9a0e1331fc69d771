// The main panel's part in previews: the picture of the moment under the pointer over the position
// slider, the activity strip and the full-screen bar's strip, and the picture pane following a
// dragged thumb, on whatever plays (one file, or the grid's selected camera).

#include "panels/pane_texts.h"
#include "shell/activity_strip.h"
#include "shell/full_screen_bar.h"
#include "shell/main_dlg.h"
#include "shell/preview_bubble.h"
#include "shell/preview_pictures.h"
#include "shell/scrub_follower.h"

using namespace platform;

void CMainDlg::CreatePreviews() {
    m_pPreviewBubble = std::make_unique<CPreviewBubble>();
    m_pPreviewPictures = std::make_unique<CPreviewPictures>([this](const PreviewShown& shown) { OnPreviewAnswer(shown); });
    m_pScrub = std::make_unique<CScrubFollower>([this]() -> CPlaybackView& { return ShownPlayback(); });
    CMProgress& slider = m_wndCtrl.m_sliderSeek;
    slider.m_pointerWatch.hover = [this, &slider](uint32_t value, Point point) {
        const StripContent content = StripContentNow();
        const int64_t pixelMs = slider.width() > 0 ? content.durationMs / slider.width() : 0;
        const QString text = StripHoverText(content.timeline, content.clock, value, pixelMs,
                                            ExtraPaneText(kNoRecordingExtraEntry, "no recording"));
        ShowPreview(value, slider.mapToGlobal(QPoint(point.x, 0)), text);
    };
    slider.m_pointerWatch.drag = [this](uint32_t value) {
        HidePreview();
        m_pScrub->Follow(value);
        m_pPreviewPictures->Ask(ShownPlayback(), value);
    };
    slider.m_pointerWatch.leave = [this] {
        HidePreview();
        m_pScrub->Abandon();
    };
    const CActivityStrip::HoverWatch previewAtHover = [this](std::optional<int64_t> atMs, QPoint globalPoint,
                                                             const QString& text) {
        if (!atMs) HidePreview();
        else ShowPreview(*atMs, globalPoint, text);
    };
    if (m_pActivityStrip) m_pActivityStrip->SetHoverWatch(previewAtHover);
    if (m_pFullScreenBar) m_pFullScreenBar->SetHoverWatch(previewAtHover);
}

void CMainDlg::ShowPreview(int64_t lineMs, QPoint globalPoint, const QString& text) {
    if (!ShownPlayback().IsOpened()) return HidePreview();
    m_pPreviewBubble->ShowAbove(globalPoint, text);
    m_pPreviewPictures->Ask(ShownPlayback(), lineMs);
}

// The next hover starts without the picture of this one, which may be of another file.
void CMainDlg::HidePreview() {
    if (!m_pPreviewBubble) return;
    m_pPreviewBubble->hide();
    m_pPreviewBubble->SetPicture(QImage());
}

void CMainDlg::OnPreviewAnswer(const PreviewShown& shown) {
    if (m_pScrub->IsFollowing()) m_pScrub->ShowKeyFrame(shown.keyFrameLineMs);
    else if (m_pPreviewBubble->isVisible()) m_pPreviewBubble->SetPicture(shown.picture);
}
