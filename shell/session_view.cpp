/*
 * Shows one opened file as a playback view. Every call goes through Opened(), which yields the
 * hooked session only while it reports a file open, so with none open queries give zero, empty or
 * false and actions do nothing. Only camera 0 exists; any other camera gets an empty path, false
 * or null. The position, the seek, the file's path, the snapshot folder, the zoom reset and the
 * region drag come from hooks, not from the session, so the position is what the hook reports as
 * shown.
 */
#include "shell/session_view.h"

#include "engine/player_core.h"

CPlayerCore* CSessionView::Opened() const {
    CPlayerCore* session = m_hooks.session();
    return session && session->IsOpened() ? session : nullptr;
}

bool CSessionView::IsOpened() const { return Opened() != nullptr; }

bool CSessionView::IsPlaying() const {
    const CPlayerCore* session = Opened();
    return session && session->IsPlaying();
}

int64_t CSessionView::GetDuration() const {
    const CPlayerCore* session = Opened();
    return session ? session->GetDuration() : 0;
}

int64_t CSessionView::GetPosition() const { return Opened() ? m_hooks.shownPosition() : 0; }

void CSessionView::Play() {
    if (CPlayerCore* session = Opened()) session->Play();
}

void CSessionView::Pause() {
    if (CPlayerCore* session = Opened()) session->Pause();
}

void CSessionView::StepFrame() {
    if (CPlayerCore* session = Opened()) session->StepFrame();
}

void CSessionView::SetSpeed(int speedCode) {
    if (CPlayerCore* session = Opened()) session->SetSpeed(speedCode);
}

bool CSessionView::SeekTo(int64_t lineMs) {
    // The bounds are inclusive: for a duration of 60000, 60000 is taken and 60001 refused. True
    // means only that the seek was asked for.
    if (!Opened() || lineMs < 0 || lineMs > GetDuration()) return false;
    m_hooks.seek(lineMs);
    return true;
}

RecordedClock CSessionView::GetRecordedClock() const {
    const CPlayerCore* session = Opened();
    return session ? session->GetRecordedClock() : RecordedClock{};
}

ActivityTimeline CSessionView::GetTimeline() const {
    const CPlayerCore* session = Opened();
    return session ? session->GetActivity() : ActivityTimeline{};
}

std::vector<LineFile> CSessionView::FilesOnLine() const {
    const CPlayerCore* session = Opened();
    if (!session) return {};
    // Camera and offset stay 0: the file's start is the line's start.
    LineFile file;
    file.path = m_hooks.file();
    file.durationMs = session->GetDuration();
    file.clock = session->GetRecordedClock();
    return {file};
}

QString CSessionView::FileOfCamera(int camera) const { return camera == 0 && Opened() ? m_hooks.file() : QString(); }

QString CSessionView::SnapshotFolder(int camera) const {
    return camera == 0 && Opened() ? m_hooks.snapshotFolder() : QString();
}

bool CSessionView::PictureSize(int camera, int& width, int& height) const {
    const CPlayerCore* session = Opened();
    return camera == 0 && session && session->GetPictureSize(width, height);
}

bool CSessionView::TakeSnapshot(int camera, const char* path, const SnapshotStamp& stamp) {
    CPlayerCore* session = Opened();
    return camera == 0 && session && session->TakeSnapshot(path, stamp);
}

void CSessionView::ResetZoom(int camera) {
    // Unlike the other calls, this one does not check that a file is open.
    if (camera == 0) m_hooks.resetZoom();
}

CRegionDragInput* CSessionView::RegionDrag(int camera) { return camera == 0 ? m_hooks.regionDrag() : nullptr; }
