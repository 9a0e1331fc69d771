/*
 * Holds one grid camera's run and the playback session for the file at its run index, building a
 * fresh end watch and session on each open and tearing both down on stop and on destruction.
 */
#include "shell/camera_tile.h"

#include <QFile>

CCameraTile::CCameraTile(int index, std::vector<CameraFile> run) : m_nIndex(index), m_run(std::move(run)) {}

CCameraTile::~CCameraTile() { StopSession(); }

GridTileSpan CCameraTile::Span() const {
    // Before LayRun has been called, the span is a default GridTileSpan.
    return m_runSpans.empty() ? GridTileSpan{} : m_runSpans[static_cast<size_t>(m_nRunIndex)];
}

int CCameraTile::FileToFollow(int64_t gridMs) const {
    const int runIndex = RunSpanAt(m_runSpans, gridMs);
    // RunSpanAt also gives -1 when gridMs lies in a gap, so a gap never makes the tile switch
    // files.
    return runIndex == m_nRunIndex ? -1 : runIndex;
}

bool CCameraTile::OpenSession(platform::WindowHandle target, bool heard, int speedCode) {
    StopSession();
    m_pEndWatch = std::make_unique<CTileEndWatch>();
    m_pSession = std::make_unique<CPlayerCore>();
    m_nShownMs = -1;
    // The observer captures pointers to the two atomics rather than this, and runs on the
    // session's video thread.
    m_pSession->SetPictureObserver([shown = &m_nShownMs, count = &m_nPicturesShown](int64_t pictureMs) {
        *shown = pictureMs;
        ++*count;
    });
    m_pSession->Attach(target, m_pEndWatch->Handle());
    m_pSession->SetSoundMuted(!heard);
    if (!m_pSession->OpenFile(QFile::encodeName(Path()).constData())) {
        m_openError = m_pSession->GetOpenError();
        StopSession();
        return false;
    }
    m_pSession->SetSpeed(speedCode);
    return true;
}

void CCameraTile::StopSession() {
    // The session is reset before the end watch because its workers post to the watch until
    // StopPlay has joined them.
    if (m_pSession && m_pSession->IsOpened()) m_pSession->StopPlay();
    m_pSession.reset();
    m_pEndWatch.reset();
}

void CCameraTile::Observe(TileState& state) const {
    state.span = Span();
    state.ended = Ended();
    state.shownMs = m_nShownMs.load();
    state.positionMs = m_pSession ? m_pSession->GetPosition() : 0;
    state.heardAudioMs = m_pSession ? m_pSession->GetHeardAudioMs() : -1;
}
