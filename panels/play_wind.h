#pragma once
// The video pane: a black window the renderer presents its pictures into. A double click (or the
// main panel's full-screen command) spreads it over the whole screen it is on, above every window;
// a second double click or Esc puts it back exactly where it was. A single video file or recording
// dropped on it is handed to the main panel for playing; anything else is refused with a box shown
// once the drop has ended. Neither Esc nor a close request ends it. The wheel zooms into the
// picture and a drag moves the part shown (picture_zoom_input.h); a drag with Shift held draws a
// region to search for movement (region_drag_input.h).
//
// Threads: the handlers run on the user-interface thread. The renderer presents from its own thread
// into m_videoTarget, which copies the picture under its own lock and asks for a repaint.

#include <QPointer>
#include <QString>
#include <QStringList>

#include "panels/path_rules.h"
#include "panels/picture_zoom_input.h"
#include "panels/region_drag_input.h"
#include "platform/geometry.h"
#include "platform/qt/dialog.h"
#include "platform/qt/window_video_target.h"

class CPlayWind : public platform::CDialogEx {
public:
    CPlayWind();
    ~CPlayWind() override;

    // Enters (TRUE) or leaves (FALSE) full screen; checks neither the permission nor the state.
    void SetFullScreen(platform::BOOL fullScreen);
    // Only while m_bFullScreenAllowed: saves the window rectangle and enters full screen, or leaves.
    void ToggleFullScreen();

    platform::BOOL PreTranslateMessage(platform::Message& message) override;

    // The whole picture again, after a zoom with the wheel.
    void ResetZoom() { m_zoom.Reset(); }
    bool IsZoomed() const { return m_zoom.IsZoomed(); }
    // The region search's drawing: the next drag draws a region; the last one drawn; the region
    // outlined over the picture while a search of it is shown (none: no outline).
    CRegionDragInput& RegionDrag() { return m_region; }

    // What the renderer presented into the pane and what the pane painted; any thread.
    platform::WindowVideoTarget::PaintCounts PaintCounts() const { return m_videoTarget.Counts(); }

    int m_bFullScreen = 0;
    platform::Rect m_rcRestore;   // screen rectangle saved before entering full screen
    int m_bFullScreenAllowed = 0;  // written by the main panel: a file is open
    QString m_strDropFile;         // the last accepted dropped file
    QString m_strDropFolder;       // its folder, ending with '/'; empty when the path has no '/'
    RecordingTest m_isRecording;   // set by the main panel: knows a recording of any name

protected:
    void PreSubclassWindow() override;
    platform::BOOL OnInitDialog() override;
    platform::BOOL OnEraseBkgnd(QPainter& dc) override;
    void OnPaint(QPainter& dc) override;
    void OnLButtonDblClk(platform::UINT flags, platform::Point point) override;
    void OnLButtonDown(platform::UINT flags, platform::Point point) override;
    void OnLButtonUp(platform::UINT flags, platform::Point point) override;
    void OnMouseMove(platform::UINT flags, platform::Point point) override;
    platform::BOOL OnMouseWheel(platform::UINT flags, short zDelta, platform::Point screenPoint) override;
    void OnDropFiles(const QStringList& paths) override;
    void OnDestroy() override;
    void OnCancel() override {}

private:
    QPointer<platform::CWnd> m_pParentWnd;  // the main panel, taken once at initialisation
    platform::WindowVideoTarget m_videoTarget;
    CPictureZoomInput m_zoom{*this, m_videoTarget};
    CRegionDragInput m_region{*this, m_videoTarget};
};
