#pragma once
// The search for movement in a region drawn over the picture, as the window shows it: the search
// runs on a thread of its own (engine/region_search.h) and a timer here asks it how far it has come,
// for the strip under the slider (a line along it as far as searched, what was found in a colour of
// its own) and for the keys that jump between what was found. The region stays outlined over the
// picture while the results are shown. A search ends when another is started, when it is ended (Esc),
// when the picture shows another file than the one searched, and when this object goes.
//
// User-interface thread only; no call waits longer than the search thread takes to notice its stop
// (one picture's decoding).

#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/record/activity_finder.h"
#include "engine/region_search.h"
#include "platform/picture_zoom.h"

// What the strip shows of a region search, on the line of what plays.
struct RegionFound {
    bool shown = false;
    bool searching = false;           // under way; searchedMs says how far
    int64_t searchedMs = 0;           // ms on the line
    std::vector<TimelineSpan> spans;  // found, ms on the line
};

// A search's state on a line where the searched file's position 0 lies at offsetMs.
RegionFound RegionFoundOnLine(const RegionSearchState& state, int64_t offsetMs);

class CRegionSearchView {
public:
    // Shows the region searched over the picture it was drawn on, or hides it (none).
    using Outline = std::function<void(const std::optional<platform::PictureArea>&)>;
    // The file the picture shows now; a search of another one ends.
    using ShownFile = std::function<QString()>;

    explicit CRegionSearchView(ShownFile shownFile);
    ~CRegionSearchView();
    CRegionSearchView(const CRegionSearchView&) = delete;
    CRegionSearchView& operator=(const CRegionSearchView&) = delete;

    // Searches path (whose position 0 lies at offsetMs on the line) in region, its picture's
    // pixels, drawn as area; a search before is ended first.
    void Start(const QString& path, int64_t offsetMs, const PictureRegion& region, const platform::PictureArea& area,
               Outline outline);
    // Stops the search and hides its results and its outline; false when nothing was shown.
    bool End();
    bool IsShown() const { return m_found.shown; }
    const RegionFound& Found() const { return m_found; }

private:
    void Poll();

    ShownFile m_shownFile;
    CRegionSearch m_search;
    QTimer m_poll;
    QString m_strPath;
    int64_t m_nOffsetMs = 0;
    Outline m_outline;
    RegionFound m_found;
};
