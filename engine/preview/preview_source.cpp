#include "engine/preview/preview_source.h"

#include <utility>

#include "engine/preview/preview_decoder.h"

namespace {

// How long the worker sleeps between looks at its run flag while nothing is asked of it.
constexpr uint32_t kIdleLookMs = 500;

}  // namespace

CPreviewSource::CPreviewSource(std::string path, std::function<void()> ready)
    : m_strPath(std::move(path)), m_ready(std::move(ready)) {
    m_worker.Start([this] { WorkerBody(); });
}

// The run flag, the wake, the join: the worker may be inside a seek's look-ahead, which watches
// the flag too.
CPreviewSource::~CPreviewSource() {
    m_bRunning = 0;
    m_wake.Set();
    m_worker.Join();
}

PreviewPicturePtr CPreviewSource::Request(int64_t atMs) {
    {
        platform::CsGuard guard(m_csRequests);
        if (PreviewPicturePtr known = m_cache.Find(atMs)) return known;
        m_nWaitingMs = atMs;
    }
    m_wake.Set();
    return nullptr;
}

std::optional<PreviewAnswer> CPreviewSource::TakeAnswer() {
    platform::CsGuard guard(m_csRequests);
    return std::exchange(m_answer, std::nullopt);
}

// A file that cannot be opened answers every request with no picture, so the owner stops waiting.
void CPreviewSource::WorkerBody() {
    m_pDecoder = std::make_unique<CPreviewDecoder>(m_bRunning);
    const bool opened = m_pDecoder->Open(m_strPath.c_str());
    while (m_bRunning) {
        const std::optional<int64_t> askedMs = WaitForRequest();
        if (!askedMs) continue;
        const std::optional<int64_t> keyFrameMs = opened ? m_pDecoder->LocateKeyFrame(*askedMs) : std::nullopt;
        if (!keyFrameMs) {
            Answer(*askedMs, nullptr);
            continue;
        }
        PreviewPicturePtr picture;
        {
            platform::CsGuard guard(m_csRequests);
            picture = m_cache.FindKeyFrame(*keyFrameMs);
        }
        if (!picture) picture = m_pDecoder->DecodeKeyFrame(kPictureWidth, kPictureHeight);
        Answer(*askedMs, std::move(picture));
    }
    m_pDecoder.reset();
}

std::optional<int64_t> CPreviewSource::WaitForRequest() {
    {
        platform::CsGuard guard(m_csRequests);
        if (m_nWaitingMs) return std::exchange(m_nWaitingMs, std::nullopt);
    }
    m_wake.Wait(kIdleLookMs);
    return std::nullopt;
}

void CPreviewSource::Answer(int64_t askedMs, PreviewPicturePtr picture) {
    {
        platform::CsGuard guard(m_csRequests);
        if (picture) m_cache.Store(askedMs, picture);
        m_answer = PreviewAnswer{askedMs, std::move(picture)};
    }
    if (m_ready) m_ready();
}
