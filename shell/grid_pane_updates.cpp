/*
 * Brings each tile of the pane up to date from its view and tells each session its tile's pixel
 * size only when that size changes. A stored size of (-1, -1) means nothing has been told yet, so
 * the next TellShownSize always calls the session.
 */
#include "shell/grid_pane_updates.h"

#include <QFileInfo>
#include <cstdlib>

#include "panels/grid_layout.h"

namespace {

constexpr const char* kFullDecodeVariable = "TELVANE_GRID_FULL_DECODE";
constexpr platform::Point kNoSizeTold{-1, -1};

}  // namespace

CGridPaneUpdates::CGridPaneUpdates() : m_bFullDecode(std::getenv(kFullDecodeVariable) != nullptr) {}

void CGridPaneUpdates::ShowFile(CGridPane& pane, int index, const QString& path) {
    pane.SetTileLabel(index, GridTileLabel(QFileInfo(path).fileName(), QString()));
}

void CGridPaneUpdates::ShowTile(CGridPane& pane, int index, const GridTileView& view) {
    pane.SetTileFootage(index, view.footage);
    // The drop mark shows only while there is footage.
    pane.SetTileDropping(index, view.footage && view.dropping);
    const QString clockText =
        view.footage ? QString::fromStdString(FormatClockAt(view.clock, view.shownMs, ClockZone::Local)) : QString();
    pane.SetTileLabel(index, GridTileLabel(QFileInfo(view.path).fileName(), clockText));
}

void CGridPaneUpdates::ForgetShownSize(int index) {
    if (index < 0) return;
    if (index >= static_cast<int>(m_toldShownSizes.size())) m_toldShownSizes.resize(static_cast<size_t>(index) + 1, kNoSizeTold);
    m_toldShownSizes[static_cast<size_t>(index)] = kNoSizeTold;
}

// A tile shows its pictures small: its session may decode them with less care.
void CGridPaneUpdates::TellShownSize(CGridPane& pane, int index, CPlayerCore& session) {
    if (m_bFullDecode || index < 0) return;
    // A tile index beyond the table grows it with untold entries first.
    if (index >= static_cast<int>(m_toldShownSizes.size())) ForgetShownSize(index);
    const platform::Point size = pane.TilePixelSize(index);
    platform::Point& told = m_toldShownSizes[static_cast<size_t>(index)];
    // An unchanged size skips the session call until ForgetShownSize clears the entry.
    if (size == told) return;
    session.SetShownSize(size.x, size.y);
    told = size;
}
