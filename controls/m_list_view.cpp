/*
 * Keeps the playlist texts under a lock and paints them as a scrolled list with a scroll bar of
 * its own. Pure static helpers carry the arithmetic: OnSize stores what LayoutAreas gives, each
 * paint turns the item count, track length and thumb position into a ScrollLayout, and RowAt maps
 * the pointer onto that layout. Mouse handlers only set flags, the pointer's y and the thumb
 * position, then repaint; a held press becomes a selection inside the paint, using that paint's
 * layout.
 */
#include "controls/m_list_view.h"

#include <QPainter>
#include <algorithm>

#include "platform/qt/dialog_template.h"
#include "platform/qt/draw_kit.h"
#include "platform/qt/fonts.h"

using namespace platform;

namespace {

constexpr QRgb kListBackground = 0xFF263035;
constexpr QRgb kSelectedFill = 0xFF668B8B, kSelectedText = 0xFFF0FFFF;
constexpr QRgb kHoverFill = 0xFF68838B, kHoverText = 0xFF000505;
constexpr QRgb kNormalText = 0xFF7A8B8B;
constexpr int kScrollBarLeft = 16;    // from the right edge
constexpr int kScrollBarWidth = 14;
constexpr int kTrackTop = 15;
constexpr int kHiddenKnobRows = 10;   // the thumb picture's lowest rows never show
constexpr int kRowsImageLeft = 3, kRowsImageTop = 2;
constexpr int kRowsRightGap = 19;     // client width minus the rows' width
constexpr UINT kListHoverMs = 1;

}  // namespace

CMListView::CMListView(CWnd* parent)
    : CDialogEx(RegisterDialogTemplate(ChildDialogTemplate(IDD_MLISTVIEW, 150, 150)), parent) {}

CMListView::~CMListView() {
    // The window goes before the pictures it paints with.
    DestroyWindow();
}

// The length is checked before the lock; the count is checked under it, so adds from several
// threads at once still stop at kMaxItems.
bool CMListView::AddItem(const QString& text) {
    if (text.size() > kMaxTextLength) return false;
    CsGuard lock(m_csItems);
    if (static_cast<int>(m_arItems.size()) >= kMaxItems) return false;
    m_arItems.push_back(text);
    return true;
}

BOOL CMListView::RemoveAll() {
    {
        CsGuard lock(m_csItems);
        m_arItems.clear();
    }
    // The next folder's rows are other files: only the current row's place is kept.
    m_selection = Selection{{}, m_nSel};
    RedrawNow();
    return TRUE;
}

int CMListView::GetCount() const {
    CsGuard lock(m_csItems);
    return static_cast<int>(m_arItems.size());
}

bool CMListView::GetItemText(int index, QString& text) const { return ItemAt(index, text); }

bool CMListView::GetSelectedText(QString& text) const {
    text.clear();
    return ItemAt(m_nSel, text);
}

bool CMListView::GetSelectedTexts(QStringList& texts) const {
    texts.clear();
    const int count = GetCount();
    for (int item = 0; item < count; ++item) {
        QString text;
        if (IsItemSelected(item) && ItemAt(item, text)) texts << text;
    }
    return !texts.isEmpty();
}

bool CMListView::IsItemSelected(int item) const {
    if (!m_bSelShown) return false;
    // An empty set stands for the single row m_nSel, so a fresh or emptied list still shows one
    // chosen row.
    return m_selection.items.empty() ? item == m_nSel : m_selection.items.contains(item);
}

// Makes that implied row explicit, so a Ctrl press on it in PressItem takes it away instead of
// adding it to nothing; while hidden, only the anchor is kept.
CMListView::Selection CMListView::ShownSelection() const {
    if (!m_bSelShown) return Selection{{}, m_selection.anchor};
    if (m_selection.items.empty()) return Selection{{m_nSel}, m_selection.anchor};
    return m_selection;
}

bool CMListView::ItemAt(int index, QString& text) const {
    CsGuard lock(m_csItems);
    if (index < 0 || index >= static_cast<int>(m_arItems.size())) return false;
    text = m_arItems[static_cast<size_t>(index)];
    return !text.isEmpty();
}

CMListView::Areas CMListView::LayoutAreas(int width, int height) {
    // For a 200 by 150 client: up {184, 2, 198, 14}, down {184, 136, 198, 148}, track {184, 15,
    // 198, 135}, rows {4, 3, 183, 148} and a track length of 122.
    const int W = width, H = height;
    return Areas{Rect{W - 16, 2, W - 2, 14}, Rect{W - 16, H - 14, W - 2, H - 2}, Rect{W - 16, 15, W - 2, H - 15},
                 Rect{4, 3, W - 17, H - 2}, H - 28};
}

int CMListView::ThumbLength(int itemCount, int trackLength) {
    const int n = itemCount, T = trackLength;
    // A list that fits, or an empty one, gets a thumb as long as the track; otherwise hidden is at
    // least 1, so the division below never divides by zero.
    if (n == 0 || n * kRowHeight <= T) return T;
    // Each hidden item is worth 3 pixels of thumb travel, as long as the thumb keeps 20 pixels.
    const int hidden = n - T / kRowHeight;
    // With T = 122: 10 items hide 7 and 102 / 7 = 14 exceeds 3, so the thumb is 122 - 21 = 101; 40
    // items hide 37 and 102 / 37 = 2, so it is 20.
    if (hidden > T - kMinThumbLength || (T - kMinThumbLength) / hidden <= 3) return kMinThumbLength;
    return T - 3 * hidden;
}

CMListView::ScrollLayout CMListView::ComputeScroll(int itemCount, int trackLength, int thumbPos, int clientHeight) {
    ScrollLayout layout;
    const int n = itemCount, T = trackLength;
    layout.thumbLength = ThumbLength(n, T);
    layout.scrolls = n > 0 && n * kRowHeight > T;
    const int rowsHeight = clientHeight - 2;
    // A partly shown bottom row counts: a 150-pixel client leaves 148, four full rows and 8
    // pixels, so V = 5; a client of 37 pixels or less keeps V at 0.
    if (rowsHeight > kRowHeight)
        layout.visibleRows = std::min(n, rowsHeight / kRowHeight + (rowsHeight % kRowHeight ? 1 : 0));
    const int travel = T - layout.thumbLength;
    // The thumb's travel maps linearly onto the pixels of the n - V rows that can be hidden, in 64
    // bits. With n = 10, V = 5 and a 101-pixel thumb on a 122 track, travel is 21: thumbPos 10
    // gives 10 * 175 / 21 = 83, so item 2 is on top with 35 - 13 = 22 pixels showing.
    if (layout.scrolls && travel > 0)
        layout.offset = int64_t{thumbPos} * (n - layout.visibleRows) * kRowHeight / travel;
    layout.firstItem = static_cast<int>(layout.offset / kRowHeight);
    layout.firstRowHeight = kRowHeight - static_cast<int>(layout.offset % kRowHeight);
    return layout;
}

int CMListView::RowAt(int y, int firstRowHeight) {
    // The rows are found 2 pixels lower than they are drawn; a partly shown top row shifts them up.
    const int fromFirstRow = y - firstRowHeight + 31;
    // With a full top row, y from 4 to 38 is row 0, 39 starts row 1, and y below 4 gives -1.
    return fromFirstRow < 0 ? -1 : fromFirstRow / kRowHeight;
}

int CMListView::LimitThumbPos(int thumbPos, int trackLength, int thumbLength) {
    return std::max(0, std::min(thumbPos, trackLength - thumbLength));
}

CMListView::Selection CMListView::PressItem(const Selection& before, int item, UINT flags) {
    Selection after = before;
    if (flags & MK_SHIFT) {
        if (!(flags & MK_CONTROL)) after.items.clear();
        // The anchor is not moved, so repeated Shift presses all reach from the same row: anchor 2
        // and a press on 5 give {2, 3, 4, 5}.
        for (int i = std::min(before.anchor, item); i <= std::max(before.anchor, item); ++i) after.items.insert(i);
        return after;
    }
    if (!(flags & MK_CONTROL)) after.items.clear();
    // Without Ctrl the set was just emptied, so the erase fails and the item is chosen alone; with
    // Ctrl a chosen item is taken away.
    if (!after.items.erase(item)) after.items.insert(item);
    after.anchor = item;
    return after;
}

BOOL CMListView::OnInitDialog() {
    CDialogEx::OnInitDialog();
    m_pDownImage = LoadPicture(QStringLiteral("images/down.png"));
    m_pUpImage = LoadPicture(QStringLiteral("images/up.png"));
    m_pKnobImage = LoadPicture(QStringLiteral("images/SliderList.png"));
    return TRUE;
}

void CMListView::OnSize(UINT type, int width, int height) {
    CDialogEx::OnSize(type, width, height);
    // The thumb length is not redone here; the next paint recomputes it against the new track.
    const Areas areas = LayoutAreas(width, height);
    m_rcUp = areas.up;
    m_rcDown = areas.down;
    m_rcTrack = areas.track;
    m_rcRows = areas.rows;
    m_nTrackLen = areas.trackLength;
}

BOOL CMListView::OnEraseBkgnd(QPainter&) { return TRUE; }

CMListView::ScrollLayout CMListView::TakeScrollLayout(int itemCount, int clientHeight) {
    CsGuard lock(m_csLayout);
    // Stored for DrawScrollBar and for the press, drag and wheel handlers, which test and move the
    // thumb with the length of the last paint.
    m_nThumbLen = ThumbLength(itemCount, m_nTrackLen);
    // A list refilled with fewer items would otherwise show its rows scrolled out of sight and its
    // thumb below the track.
    m_nThumbPos = LimitThumbPos(m_nThumbPos, m_nTrackLen, m_nThumbLen);
    return ComputeScroll(itemCount, m_nTrackLen, m_nThumbPos, clientHeight);
}

void CMListView::OnPaint(QPainter& dc) {
    Rect client;
    GetClientRect(&client);
    const int W = client.Width(), H = client.Height();
    // One count for the whole paint keeps the layout and the drawn rows agreeing while other
    // threads add items.
    const int itemCount = GetCount();
    const ScrollLayout layout = TakeScrollLayout(itemCount, H);
    // The outermost pixel line on each side is never painted.
    ComposeOffscreen(
        dc, QSize(W - 2, H - 2), kListBackground,
        [&](QPainter& painter) {
            DrawScrollBar(painter, W);
            DrawRows(painter, layout, itemCount, W, H);
        },
        QPoint(1, 1));
}

void CMListView::DrawScrollBar(QPainter& painter, int width) const {
    if (!m_pUpImage || !m_pDownImage || !m_pKnobImage) return;
    DrawImage(painter, m_pUpImage.get(), m_rcUp);
    DrawImage(painter, m_pDownImage.get(), m_rcDown);
    const int left = width - kScrollBarLeft, top = kTrackTop + m_nThumbPos;
    const Rect thumb{left, top, left + kScrollBarWidth, top + m_nThumbLen};
    const QSize knob = PictureSize(*m_pKnobImage);
    DrawImageRect(painter, *m_pKnobImage, thumb, Rect{0, 0, knob.width(), knob.height() - kHiddenKnobRows});
}

void CMListView::DrawRows(QPainter& painter, const ScrollLayout& layout, int itemCount, int width, int height) {
    const int V = layout.visibleRows, rowWidth = width - kRowsRightGap;
    if (itemCount == 0 || V == 0 || rowWidth <= 0) return;
    SelectPressedRow(layout, itemCount);
    // V + 1 rows are drawn so that, after the hidden top part is cut off, a partly shown row still
    // fills the bottom.
    OffscreenImage rows(QSize(rowWidth, (V + 1) * kRowHeight), kListBackground, painter.device()->devicePixelRatioF());
    if (!rows.IsValid()) return;
    QPainter& rowPainter = rows.Painter();
    rowPainter.setFont(MakeFont(QStringLiteral("微软雅黑"), 10));
    const int hoverRow = !m_bThumbDrag && m_bHover ? RowAt(m_nMouseY, layout.firstRowHeight) : -1;
    for (int j = 0; j <= V && layout.firstItem + j < itemCount; ++j) {
        const int item = layout.firstItem + j;
        QString text;
        if (!ItemAt(item, text)) continue;
        const RowLook look = IsItemSelected(item) ? RowLook::kSelected
                             : j == hoverRow      ? RowLook::kHover
                                                  : RowLook::kNormal;
        DrawRow(rowPainter, QRect(0, kRowHeight * j, rowWidth, kRowHeight), text, look);
    }
    // Only the lower part of a partly scrolled top row shows.
    const int hiddenTop = kRowHeight - layout.firstRowHeight;
    // With 22 pixels of the top row showing, the copy starts 13 pixels down the row image.
    rows.CopyTo(painter, QPoint(kRowsImageLeft, kRowsImageTop), QRect(0, hiddenTop, rowWidth, height - 2));
}

void CMListView::DrawRow(QPainter& painter, const QRect& row, const QString& text, RowLook look) {
    QRgb textColour = kNormalText;
    if (look == RowLook::kSelected) {
        painter.fillRect(row, QColor::fromRgba(kSelectedFill));
        textColour = kSelectedText;
    } else if (look == RowLook::kHover) {
        painter.fillRect(row, QColor::fromRgba(kHoverFill));
        textColour = kHoverText;
    }
    painter.setPen(QColor::fromRgba(textColour));
    painter.drawText(row, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

// A press on a row chooses it before the rows are drawn, so the old selection is not shown beside it.
// While the button is held the press follows the pointer, always from the selection it started with.
void CMListView::SelectPressedRow(const ScrollLayout& layout, int itemCount) {
    if (m_bThumbDrag || !m_bHover || !m_bPressed) return;
    const int row = RowAt(m_nMouseY, layout.firstRowHeight);
    const int item = layout.firstItem + row;
    QString text;
    // row may equal visibleRows, the extra row that DrawRows draws.
    if (row < 0 || row > layout.visibleRows || item >= itemCount || !ItemAt(item, text)) return;
    m_selection = PressItem(m_selAtPress, item, m_nPressFlags);
    m_nSel = item;
    // Ctrl may take away the last chosen row.
    m_bSelShown = m_selection.items.empty() ? 0 : 1;
}

void CMListView::StartPress(UINT flags) {
    m_bPressed = 1;
    m_selAtPress = ShownSelection();
    m_nPressFlags = flags & (MK_CONTROL | MK_SHIFT);
}

void CMListView::OnLButtonDown(UINT flags, Point point) {
    SetFocus();
    // An empty list ignores presses on the track. A press on the thumb starts a drag; elsewhere on
    // the track the thumb's top jumps to the pointer.
    if (PtInRect(m_rcTrack, point) && GetCount() > 0) {
        const int thumbTop = kTrackTop + m_nThumbPos;
        if (point.y >= thumbTop && point.y < thumbTop + m_nThumbLen) m_bThumbDrag = 1;
        else MoveThumbTo(point.y - kTrackTop);
    } else if (PtInRect(m_rcRows, point)) {
        // The press is only recorded here; the repaint below turns it into a selection.
        StartPress(flags);
    } else {
        return;
    }
    RedrawNow();
}

void CMListView::OnLButtonUp(UINT, Point) {
    m_bThumbDrag = 0;
    m_bPressed = 0;
    RedrawNow();
}

void CMListView::OnLButtonDblClk(UINT, Point point) {
    if (!PtInRect(m_rcRows, point)) return;
    // The double-clicked row plays alone, so it is chosen alone, whatever keys are held.
    StartPress(0);
    // The repaint chooses the row under the pointer, which the parent reads on the command.
    RedrawNow();
    if (CWnd* parent = GetParent()) parent->PostMessage(WM_COMMAND, static_cast<WParam>(m_nID), 0);
}

void CMListView::OnMouseMove(UINT, Point point) {
    if (!m_bTracking) {
        TrackMouseEvent(TME_HOVER | TME_LEAVE, kListHoverMs);
        m_bTracking = 1;
    }
    if (m_bThumbDrag) {
        // The thumb moves by the pointer's move since the last event, which is why m_nLastY is
        // updated on every move.
        MoveThumbTo(m_nThumbPos + point.y - m_nLastY);
        RedrawNow();
    } else {
        m_nMouseY = point.y;
        if (m_bHover) RedrawNow();
    }
    m_nLastY = point.y;
}

BOOL CMListView::OnMouseWheel(UINT, short zDelta, Point) {
    const int notches = m_wheel.Add(zDelta);
    MoveThumbTo(m_nThumbPos - notches);
    RedrawNow();
    return TRUE;
}

void CMListView::OnMouseHover(UINT, Point) { m_bHover = 1; }

void CMListView::OnMouseLeave() {
    // No repaint: the last hover highlight stays until the next one.
    m_bTracking = 0;
    m_bHover = 0;
    // A drag or press ends when the pointer leaves, even with the button still held.
    m_bThumbDrag = 0;
    m_bPressed = 0;
}

void CMListView::MoveThumbTo(int thumbPos) { m_nThumbPos = LimitThumbPos(thumbPos, m_nTrackLen, m_nThumbLen); }

// The window is repainted before this returns, so whatever the paint chooses is in place for the
// caller.
void CMListView::RedrawNow() { RedrawWindow(nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW); }
