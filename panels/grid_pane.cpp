/*
 * Lays a grid of tile windows over a video pane and keeps them placed, selected and marked as the
 * user clicks, turns the wheel and resizes. CGridPane owns each CGridTile through a unique_ptr.
 * Each tile paints its video target's picture and then its overlays, and it reports clicks back
 * through the friend calls OnTileClicked and OnTileDoubleClicked. The pane watches the video pane
 * for resizes through an event filter and moves itself to match; its own OnSize then reruns
 * PlaceTiles. PlaceTiles puts tiles into GridCellRects cells, or puts the selected one over the
 * whole client, using the shared m_nSelected and m_bAlone.
 */
#include "panels/grid_pane.h"

#include <QEvent>
#include <QPainter>

#include "panels/grid_layout.h"
#include "panels/pane_texts.h"
#include "panels/picture_zoom_input.h"
#include "panels/region_drag_input.h"
#include "platform/qt/fonts.h"
#include "platform/qt/window_video_target.h"

using namespace platform;

namespace {

// The label box and the dropping mark are both inset by this width, so the selection frame never
// runs under them.
constexpr int kFrameWidth = 3;
const QColor kFrameColour(255, 196, 0);
const QColor kLabelText(192, 192, 192);
const QColor kLabelBackground(0, 0, 0, 160);
// The label and the dropping mark share one box shape: this height, this padding on each side of
// the text, and the 12-pixel font.
constexpr int kLabelHeight = 18;
constexpr int kLabelPadding = 4;
constexpr int kLabelFontPx = 12;
constexpr int kMarkFontPx = 16;
const QColor kDroppingText(255, 160, 0);

}  // namespace

// One tile: a window the session presents into, with its own paint of what goes over the picture.
class CGridTile : public CWnd {
public:
    // The index is fixed for the tile's life and is what the tile reports to the pane on every
    // click, wheel or double click.
    CGridTile(CGridPane& pane, int index) : m_pane(pane), m_nIndex(index) {}
    ~CGridTile() override { DestroyWindow(); }

    // The pane calls this only after CreateEx succeeds, so the target always attaches to a window
    // that exists.
    void AttachTarget() {
        m_videoTarget.Attach(this);
        // Every pixel is painted here, so a new picture does not repaint the pane beneath.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void SetLabel(const QString& label) {
        // An equal text returns before Invalidate, so setting the same label again costs no
        // repaint.
        if (label == m_strLabel) return;
        m_strLabel = label;
        Invalidate(FALSE);
    }
    // This always repaints, even when the value is unchanged; Select calls it on every tile, so
    // each selection repaints all tiles.
    void SetSelected(bool selected) {
        m_bSelected = selected;
        Invalidate(FALSE);
    }
    void SetFootage(bool hasFootage) {
        if (hasFootage == m_bHasFootage) return;
        m_bHasFootage = hasFootage;
        Invalidate(FALSE);
    }
    bool HasFootage() const { return m_bHasFootage; }
    void SetDropping(bool dropping) {
        if (dropping == m_bDropping) return;
        m_bDropping = dropping;
        Invalidate(FALSE);
    }
    void ResetZoom() { m_zoom.Reset(); }
    CRegionDragInput& RegionDrag() { return m_region; }

protected:
    // Erasing is skipped; together with WA_OpaquePaintEvent, OnPaint alone draws the tile.
    BOOL OnEraseBkgnd(QPainter&) override { return TRUE; }
    // Layers go bottom to top: picture, the black cover that hides whatever was presented, the
    // label at top left, the dropping mark at bottom left, and the frame last. With a single tile
    // the frame is never drawn.
    void OnPaint(QPainter& dc) override {
        Rect client;
        GetClientRect(&client);
        m_videoTarget.Paint(dc, client);
        if (!m_bHasFootage) PaintNoRecording(dc, client);
        PaintLabel(dc, client);
        if (m_bDropping) PaintDroppingMark(dc, client);
        if (m_bSelected && m_pane.TileCount() > 1) PaintFrame(dc, client);
    }
    // A drag with Shift (or after the caption menu's entry) draws a region to search, else it pans.
    void OnLButtonDown(UINT flags, Point point) override {
        m_pane.OnTileClicked(m_nIndex);
        // The region input gets the press first; the pan starts only when Press returns false, so
        // one press goes to one of the two inputs.
        if (!m_region.Press(point, (flags & MK_SHIFT) != 0)) m_zoom.Press(point);
    }
    void OnLButtonUp(UINT, Point point) override {
        // Release follows the same order as the press: the zoom releases only when the region
        // input did not take it.
        if (!m_region.Release(point)) m_zoom.Release();
    }
    void OnMouseMove(UINT, Point point) override {
        m_region.Move(point);
        m_zoom.Move(point);
    }
    // The wheel zooms the tile it turns over, which it selects as a click would.
    BOOL OnMouseWheel(UINT, short zDelta, Point screenPoint) override {
        m_pane.OnTileClicked(m_nIndex);
        // The wheel's point is in screen coordinates and is passed on unchanged.
        m_zoom.Wheel(zDelta, screenPoint);
        return TRUE;
    }
    void OnLButtonDblClk(UINT, Point) override { m_pane.OnTileDoubleClicked(m_nIndex); }
    void OnDestroy() override {
        // The target lets go of this window before the base destroy runs, while the window still
        // exists.
        m_videoTarget.Detach();
        CWnd::OnDestroy();
    }

private:
    static QRect ToQRect(const Rect& rect) { return QRect(rect.left, rect.top, rect.Width(), rect.Height()); }

    void PaintNoRecording(QPainter& dc, const Rect& client) {
        dc.fillRect(ToQRect(client), Qt::black);
        dc.setPen(kLabelText);
        dc.setFont(MakePixelFont(QStringLiteral("sans-serif"), kMarkFontPx, 0, 400));
        dc.drawText(ToQRect(client), Qt::AlignCenter, m_pane.TileMarks().noRecording);
    }
    void PaintLabel(QPainter& dc, const Rect& client) {
        if (m_strLabel.isEmpty()) return;
        dc.setFont(MakePixelFont(QStringLiteral("sans-serif"), kLabelFontPx, 0, 400));
        const int textWidth = dc.fontMetrics().horizontalAdvance(m_strLabel);
        // For example, in a client 320 wide, a label whose text is 60 pixels gets a box at (3,3)
        // that is 68 wide and 18 high. The width is capped at the client width less 6, so a long
        // label is clipped inside the box.
        const QRect box(client.left + kFrameWidth, client.top + kFrameWidth,
                        std::min(textWidth + 2 * kLabelPadding, client.Width() - 2 * kFrameWidth), kLabelHeight);
        dc.fillRect(box, kLabelBackground);
        dc.setPen(kLabelText);
        dc.drawText(box.adjusted(kLabelPadding, 0, -kLabelPadding, 0), Qt::AlignLeft | Qt::AlignVCenter, m_strLabel);
    }
    void PaintDroppingMark(QPainter& dc, const Rect& client) {
        const QString& mark = m_pane.TileMarks().dropping;
        dc.setFont(MakePixelFont(QStringLiteral("sans-serif"), kLabelFontPx, 0, 400));
        const int textWidth = dc.fontMetrics().horizontalAdvance(mark);
        // This mirrors the label box at the bottom. For a client whose bottom is 240, the top is
        // 240 - 3 - 18 = 219.
        const QRect box(client.left + kFrameWidth, client.bottom - kFrameWidth - kLabelHeight,
                        std::min(textWidth + 2 * kLabelPadding, client.Width() - 2 * kFrameWidth), kLabelHeight);
        dc.fillRect(box, kLabelBackground);
        dc.setPen(kDroppingText);
        dc.drawText(box.adjusted(kLabelPadding, 0, -kLabelPadding, 0), Qt::AlignLeft | Qt::AlignVCenter, mark);
    }
    void PaintFrame(QPainter& dc, const Rect& client) {
        QPen pen(kFrameColour);
        pen.setWidth(kFrameWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        dc.setPen(pen);
        dc.setBrush(Qt::NoBrush);
        // The pen straddles its path, so the rectangle is moved in by half the width (1) and
        // shrunk by the whole width (3) to keep the stroke inside the client.
        const int inset = kFrameWidth / 2;
        dc.drawRect(QRect(client.left + inset, client.top + inset, client.Width() - kFrameWidth,
                          client.Height() - kFrameWidth));
    }

    // The pane owns this tile through m_tiles, so the reference stays valid for the tile's whole
    // life.
    CGridPane& m_pane;
    const int m_nIndex;
    WindowVideoTarget m_videoTarget;
    // m_zoom and m_region are built from m_videoTarget, so they must stay declared after it:
    // members initialise in declaration order.
    CPictureZoomInput m_zoom{*this, m_videoTarget};
    CRegionDragInput m_region{*this, m_videoTarget};
    QString m_strLabel;
    bool m_bSelected = false;
    // This starts true, so a new tile shows its picture rather than the black cover until told
    // otherwise.
    bool m_bHasFootage = true;
    bool m_bDropping = false;
};

CGridPane::CGridPane(SelectHandler onSelect) : m_onSelect(std::move(onSelect)) {}

CGridPane::~CGridPane() {
    // The filter on the video pane is removed first, so no resize reaches a pane that is being
    // destroyed.
    if (m_pVideoPane) m_pVideoPane->removeEventFilter(this);
    DestroyWindow();
}

bool CGridPane::Create(CWnd& videoPane, int tileCount) {
    Rect client;
    videoPane.GetClientRect(&client);
    // The pane takes the video pane's client rectangle, so it covers the whole video pane from the
    // start.
    if (!CreateEx(&videoPane, client, WS_CHILD | WS_VISIBLE, 0)) return false;
    // Read once: the dropping mark is drawn with every picture of a tile that cannot keep up.
    m_marks = {ExtraPaneText(kNoRecordingExtraEntry, "no recording"),
               ExtraPaneText(kDroppingExtraEntry, "drops pictures")};
    m_pVideoPane = &videoPane;
    videoPane.installEventFilter(this);
    // Counts above kMaxGridTiles are cut down. Zero or a negative count makes no tiles, and then
    // Select(0) below does nothing because index 0 is out of range.
    const int count = std::min(tileCount, kMaxGridTiles);
    for (int i = 0; i < count; ++i) {
        auto tile = std::make_unique<CGridTile>(*this, i);
        // On a failure the earlier tiles stay in m_tiles; the failed tile is freed by its
        // unique_ptr.
        if (!tile->CreateEx(this, Rect{}, WS_CHILD | WS_VISIBLE, 0)) return false;
        tile->AttachTarget();
        m_tiles.push_back(std::move(tile));
    }
    Select(0);
    // Tiles are created with an empty Rect; PlaceTiles gives them their cells from the pane's
    // client area.
    PlaceTiles();
    return true;
}

// Every per-tile call here checks the index the same way and returns null, an empty value or
// false, or does nothing, when the index is out of range.
WindowHandle CGridPane::TileHandle(int index) const {
    if (index < 0 || index >= TileCount()) return nullptr;
    return m_tiles[static_cast<size_t>(index)]->GetSafeHwnd();
}

void CGridPane::SetTileLabel(int index, const QString& label) {
    if (index >= 0 && index < TileCount()) m_tiles[static_cast<size_t>(index)]->SetLabel(label);
}

void CGridPane::SetTileFootage(int index, bool hasFootage) {
    if (index >= 0 && index < TileCount()) m_tiles[static_cast<size_t>(index)]->SetFootage(hasFootage);
}

bool CGridPane::TileHasFootage(int index) const {
    return index >= 0 && index < TileCount() && m_tiles[static_cast<size_t>(index)]->HasFootage();
}

void CGridPane::SetTileDropping(int index, bool dropping) {
    if (index >= 0 && index < TileCount()) m_tiles[static_cast<size_t>(index)]->SetDropping(dropping);
}

void CGridPane::Select(int index) {
    if (index < 0 || index >= TileCount()) return;
    // m_nSelected changes only for a valid index, so once tiles exist it always names one of them.
    m_nSelected = index;
    for (int i = 0; i < TileCount(); ++i) m_tiles[static_cast<size_t>(i)]->SetSelected(i == index);
}

CRegionDragInput* CGridPane::RegionDrag(int index) {
    if (index < 0 || index >= TileCount()) return nullptr;
    return &m_tiles[static_cast<size_t>(index)]->RegionDrag();
}

void CGridPane::ResetZoom(int index) {
    if (index >= 0 && index < TileCount()) m_tiles[static_cast<size_t>(index)]->ResetZoom();
}

void CGridPane::ToggleSelectedAlone() {
    m_bAlone = !m_bAlone;
    PlaceTiles();
}

Rect CGridPane::TileScreenRect(int index) const {
    if (index < 0 || index >= TileCount()) return Rect{};
    Rect rect;
    // GetWindowRect gives the rectangle in screen coordinates, not relative to the pane.
    m_tiles[static_cast<size_t>(index)]->GetWindowRect(&rect);
    return rect;
}

Point CGridPane::TilePixelSize(int index) const {
    if (index < 0 || index >= TileCount()) return Point{};
    const CGridTile& tile = *m_tiles[static_cast<size_t>(index)];
    // The device pixel ratio turns the logical size into physical pixels: a 400 by 300 tile at
    // ratio 1.5 gives 600 by 450. A tile hidden while another is alone keeps its last cell's size,
    // because PlaceTiles does not move the tiles it hides.
    const qreal ratio = tile.devicePixelRatioF();
    return Point{static_cast<int>(tile.width() * ratio), static_cast<int>(tile.height() * ratio)};
}

void CGridPane::OnTileClicked(int index) {
    // Clicking the already selected tile neither reselects it nor calls the handler, so the
    // handler hears only changes of selection.
    if (index == m_nSelected) return;
    Select(index);
    if (m_onSelect) m_onSelect(index);
}

// The first click of the pair has selected the tile already.
void CGridPane::OnTileDoubleClicked(int index) {
    // Selecting first makes the clicked tile the one that ToggleSelectedAlone shows alone.
    OnTileClicked(index);
    ToggleSelectedAlone();
}

void CGridPane::OnSize(UINT type, int width, int height) {
    CWnd::OnSize(type, width, height);
    PlaceTiles();
}

BOOL CGridPane::OnEraseBkgnd(QPainter& dc) {
    // Black fills any part of the client that no tile covers.
    dc.fillRect(rect(), Qt::black);
    return TRUE;
}

void CGridPane::OnDestroy() {
    // Each tile's window is destroyed, running its OnDestroy and detaching its video target,
    // before the pane's own window goes.
    for (auto& tile : m_tiles) tile->DestroyWindow();
    CWnd::OnDestroy();
}

bool CGridPane::eventFilter(QObject* watched, QEvent* event) {
    // Only resizes of the watched video pane are acted on; the event still goes to the base
    // filter, whose result is returned.
    if (watched == m_pVideoPane && event->type() == QEvent::Resize) FollowVideoPane();
    return CWnd::eventFilter(watched, event);
}

void CGridPane::FollowVideoPane() {
    // Resizes can arrive before Create has made the window or after it is gone; then nothing
    // moves.
    if (!m_pVideoPane || !GetSafeHwnd()) return;
    Rect client;
    m_pVideoPane->GetClientRect(&client);
    MoveWindow(client, TRUE);
}

void CGridPane::PlaceTiles() {
    Rect client;
    GetClientRect(&client);
    // The cells are indexed by tile index, one rectangle per tile for the current client.
    const std::vector<Rect> cells = GridCellRects(TileCount(), client);
    for (int i = 0; i < TileCount(); ++i) {
        CGridTile& tile = *m_tiles[static_cast<size_t>(i)];
        const bool shown = !m_bAlone || i == m_nSelected;
        // When alone, the selected tile takes the whole client and the other tiles are only
        // hidden, not moved.
        if (shown) tile.MoveWindow(m_bAlone ? client : cells[static_cast<size_t>(i)], TRUE);
        tile.ShowWindow(shown ? SW_SHOW : SW_HIDE);
    }
}
