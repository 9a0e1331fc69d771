#include "shell/region_search_view.h"

#include <QFile>

#include "engine/region_search_cache.h"

namespace {

// Often enough for the strip to grow smoothly; each look copies the state under a short lock.
constexpr int kPollMs = 150;

}  // namespace

RegionFound RegionFoundOnLine(const RegionSearchState& state, int64_t offsetMs) {
    RegionFound found;
    found.shown = true;
    found.searching = !state.complete;
    found.searchedMs = offsetMs + (state.complete ? state.durationMs : state.searchedMs);
    for (TimelineSpan span : state.found) {
        span.startMs += offsetMs;
        span.endMs += offsetMs;
        found.spans.push_back(span);
    }
    return found;
}

CRegionSearchView::CRegionSearchView(ShownFile shownFile) : m_shownFile(std::move(shownFile)) {
    QObject::connect(&m_poll, &QTimer::timeout, [this] { Poll(); });
}

CRegionSearchView::~CRegionSearchView() { m_search.Stop(); }

void CRegionSearchView::Start(const QString& path, int64_t offsetMs, const PictureRegion& region,
                              const platform::PictureArea& area, Outline outline) {
    End();
    m_strPath = path;
    m_nOffsetMs = offsetMs;
    m_outline = std::move(outline);
    m_found = RegionFound{true, true, offsetMs, {}};
    m_search.Start(QFile::encodeName(path).toStdString(), region, RegionSearchCacheFolder());
    if (m_outline) m_outline(area);
    m_poll.start(kPollMs);
}

bool CRegionSearchView::End() {
    m_poll.stop();
    m_search.Stop();
    if (m_outline) m_outline(std::nullopt);
    m_outline = nullptr;
    const bool wasShown = m_found.shown;
    m_found = RegionFound{};
    return wasShown;
}

// A search that could not be made ends without a word: the file plays on as it did.
void CRegionSearchView::Poll() {
    if (m_shownFile() != m_strPath) {
        End();
        return;
    }
    const RegionSearchState state = m_search.State();
    if (!state.error.empty()) {
        End();
        return;
    }
    m_found = RegionFoundOnLine(state, m_nOffsetMs);
}
