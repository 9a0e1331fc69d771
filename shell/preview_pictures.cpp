#include "shell/preview_pictures.h"

#include <QFile>
#include <QMetaObject>
#include <algorithm>

#include "engine/preview/preview_source.h"
#include "shell/playback_view.h"

namespace {

// The selected camera's file that has the moment, and where it lies on the line; none when the
// camera has no footage then.
const LineFile* FileAt(const std::vector<LineFile>& files, int camera, int64_t lineMs) {
    for (const LineFile& file : files) {
        if (file.camera == camera && file.offsetMs <= lineMs && lineMs <= file.EndMs()) return &file;
    }
    return nullptr;
}

QImage ImageOf(const PreviewPicture& picture) {
    const QImage view(reinterpret_cast<const uchar*>(picture.pixels.data()), picture.width, picture.height,
                      picture.width * 4, QImage::Format_RGB32);
    return view.copy();  // the source's cache may drop its pixels later
}

}  // namespace

CPreviewPictures::CPreviewPictures(std::function<void(const PreviewShown&)> answered) : m_answered(std::move(answered)) {}

CPreviewPictures::~CPreviewPictures() { m_sources.clear(); }

void CPreviewPictures::Ask(const CPlaybackView& view, int64_t lineMs) {
    if (!view.IsOpened()) return;
    const std::vector<LineFile> files = view.FilesOnLine();
    const LineFile* file = FileAt(files, view.SelectedCamera(), lineMs);
    if (!file || file->path.isEmpty()) return;
    m_asked = Asked{file->path, file->offsetMs, lineMs - file->offsetMs};
    if (const PreviewPicturePtr known = SourceFor(file->path).Request(m_asked.fileMs)) Tell(m_asked, *known);
}

CPreviewSource& CPreviewPictures::SourceFor(const QString& path) {
    const std::string name = QFile::encodeName(path).toStdString();
    auto found = std::find_if(m_sources.begin(), m_sources.end(), [&](const auto& source) { return source->Path() == name; });
    if (found != m_sources.end()) {
        std::rotate(found, found + 1, m_sources.end());
        return *m_sources.back();
    }
    if (m_sources.size() >= kSourcesKept) m_sources.erase(m_sources.begin());
    // The worker only posts: the answer is taken on this thread. The sources' workers end before
    // this object does, and a call posted to it is dropped with it.
    m_sources.push_back(std::make_unique<CPreviewSource>(name, [this, path] {
        QMetaObject::invokeMethod(this, [this, path] { TakeAnswer(path); }, Qt::QueuedConnection);
    }));
    return *m_sources.back();
}

void CPreviewPictures::TakeAnswer(const QString& path) {
    const std::string name = QFile::encodeName(path).toStdString();
    for (const auto& source : m_sources) {
        if (source->Path() != name) continue;
        const std::optional<PreviewAnswer> answer = source->TakeAnswer();
        // An answer to an older ask: the newer one's is on its way, or was given from the cache.
        if (answer && answer->picture && path == m_asked.path && answer->askedMs == m_asked.fileMs) Tell(m_asked, *answer->picture);
        return;
    }
}

void CPreviewPictures::Tell(const Asked& asked, const PreviewPicture& picture) const {
    m_answered(PreviewShown{asked.offsetMs + asked.fileMs, asked.offsetMs + picture.keyFrameMs, ImageOf(picture)});
}
