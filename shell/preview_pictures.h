#pragma once
// Pictures of moments on what plays, for the hover bubble and the dragged slider: the moment on
// the line is turned into the selected camera's file and a time in it, and asked of that file's
// preview source. Sources are kept for the few files looked at last, each with its own bounded
// cache, so going back to a camera's earlier file finds its pictures still there.
//
// User-interface thread only; the sources' workers post their answers to it.

#include <QImage>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CPlaybackView;
class CPreviewSource;

// A picture of the moment lineMs: the key frame at or before it, which lies at keyFrameLineMs.
struct PreviewShown {
    int64_t lineMs = 0;
    int64_t keyFrameLineMs = 0;
    QImage picture;
};

class CPreviewPictures : public QObject {
public:
    static constexpr size_t kSourcesKept = 4;

    explicit CPreviewPictures(std::function<void(const PreviewShown&)> answered);
    ~CPreviewPictures() override;

    // Asks for the picture at lineMs on view's line. `answered` is called at once when it is known,
    // else when the worker has it, unless a newer ask came meanwhile; never for a moment with no
    // file or no picture.
    void Ask(const CPlaybackView& view, int64_t lineMs);

private:
    struct Asked {
        QString path;
        int64_t offsetMs = 0;  // where the file's position 0 lies on the line
        int64_t fileMs = -1;
    };

    CPreviewSource& SourceFor(const QString& path);
    void TakeAnswer(const QString& path);
    void Tell(const Asked& asked, const struct PreviewPicture& picture) const;

    const std::function<void(const PreviewShown&)> m_answered;
    Asked m_asked;
    // Most recently asked last. Destroyed before the object the workers post to.
    std::vector<std::unique_ptr<CPreviewSource>> m_sources;
};
