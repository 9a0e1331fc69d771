// The main panel's part in the search for movement in a region drawn over the picture: the drawn
// rectangle becomes the picture's own pixels and is searched in the file the picture shows.

#include <QTimer>
#include <algorithm>

#include "panels/pane_texts.h"
#include "panels/region_drag_input.h"
#include "platform/qt/message_box.h"
#include "shell/main_dlg.h"
#include "shell/region_search_view.h"

using namespace platform;

namespace {

// Where the file lies on the line of what plays; 0 when it is not on it.
int64_t OffsetOnLine(const CPlaybackView& shown, int camera, const QString& path) {
    const std::vector<LineFile> files = shown.FilesOnLine();
    const auto file = std::find_if(files.begin(), files.end(), [&](const LineFile& candidate) {
        return candidate.camera == camera && candidate.path == path;
    });
    return file == files.end() ? 0 : file->offsetMs;
}

}  // namespace

void CMainDlg::CreateRegionSearch() {
    m_pRegionSearch = std::make_unique<CRegionSearchView>([this] {
        const CPlaybackView& shown = ShownPlayback();
        return shown.FileOfCamera(shown.SelectedCamera());
    });
}

CRegionDragInput* CMainDlg::ShownRegionDrag() {
    CPlaybackView& shown = ShownPlayback();
    return shown.RegionDrag(shown.SelectedCamera());
}

void CMainDlg::ArmRegionSearch() {
    CRegionDragInput* drag = ShownRegionDrag();
    if (drag && ShownPlayback().IsOpened()) drag->Arm();
}

bool CMainDlg::EndRegionSearch() {
    if (!m_pRegionSearch || m_wndPlay.m_bFullScreen) return false;
    return m_pRegionSearch->End();
}

void CMainDlg::OnRegionDrawn() {
    if (!m_pRegionSearch) return;
    CRegionDragInput* drag = ShownRegionDrag();
    if (!drag) return;
    const PictureArea area = drag->Drawn();
    CPlaybackView& shown = ShownPlayback();
    const int camera = shown.SelectedCamera();
    const QString path = shown.FileOfCamera(camera);
    int width = 0, height = 0;
    const Rect pixels = shown.PictureSize(camera, width, height) ? AreaInPixels(area, width, height) : Rect{};
    if (path.isEmpty() || pixels.IsEmpty()) {
        // Not from inside the command's handling: the box runs a loop of its own.
        QTimer::singleShot(0, this, [] {
            AfxMessageBox(ExtraPaneText(kEmptyRegionExtraEntry, "Drag a rectangle over the picture to search in it."));
        });
        return;
    }
    const PictureRegion region{pixels.left, pixels.top, pixels.Width(), pixels.Height()};
    // The outline goes where the region was drawn, found again each time: by the time the search
    // ends, another view may be shown or the grid's tile gone.
    CPlaybackView* drawnOn = &shown;
    m_pRegionSearch->Start(path, OffsetOnLine(shown, camera, path), region, area,
                           [this, drawnOn, camera](const std::optional<PictureArea>& outlined) {
                               if (&ShownPlayback() != drawnOn) return;
                               if (CRegionDragInput* outlining = drawnOn->RegionDrag(camera)) outlining->ShowRegion(outlined);
                           });
}
