// The main panel's part in the search for movement in a region drawn over the picture: the drawn
// rectangle becomes the picture's own pixels and is searched in the file the picture shows.

#include <QTimer>
#include <algorithm>

#include "panels/pane_texts.h"
#include "shell/grid_controller.h"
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

CRegionDragInput* CMainDlg::RegionDragOf(int camera) {
    if (camera == kVideoPaneRegion) return &m_wndPlay.RegionDrag();
    return IsGridShown() ? m_pGrid->RegionDrag(camera) : nullptr;
}

int CMainDlg::ShownRegionOwner() const {
    return IsGridShown() ? ShownPlayback().SelectedCamera() : kVideoPaneRegion;
}

void CMainDlg::ArmRegionSearch() {
    CRegionDragInput* drag = RegionDragOf(ShownRegionOwner());
    if (drag && ShownPlayback().IsOpened()) drag->Arm();
}

bool CMainDlg::EndRegionSearch() {
    if (!m_pRegionSearch || m_wndPlay.m_bFullScreen) return false;
    return m_pRegionSearch->End();
}

void CMainDlg::OnRegionDrawn() {
    if (!m_pRegionSearch) return;
    const int owner = ShownRegionOwner();
    CRegionDragInput* drag = RegionDragOf(owner);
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
    // Found again each time: a grid's tile may be gone by the time the search ends.
    m_pRegionSearch->Start(path, OffsetOnLine(shown, camera, path), region, area,
                           [this, owner](const std::optional<PictureArea>& outlined) {
                               if (CRegionDragInput* outlining = RegionDragOf(owner)) outlining->ShowRegion(outlined);
                           });
}
