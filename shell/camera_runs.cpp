/*
 * Turns the window's paths into cameras, each a list of files one camera recorded, with each file
 * read for its clock, length and picture size. CamerasOf splits paths into loose files and
 * folders, reads each group through ReadCameraFiles and hands it to the engine's grouping through
 * the QString overloads here, which convert each path with QFile::encodeName. CameraRunBeside
 * reads only the files sharing a given file's name key and returns the one run that holds it. Each
 * reader checks the stop function only between files, so a stopped read returns what it has read
 * so far.
 */
#include "shell/camera_runs.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "engine/media_facts.h"
#include "engine/record/record_file.h"
#include "panels/path_rules.h"

QString CameraNameKey(const QString& fileName) {
    return QString::fromStdString(CameraNameKey(fileName.toStdString()));
}

std::vector<std::vector<int>> GroupCameraRuns(const std::vector<CameraFile>& files, RunNaming naming) {
    std::vector<CameraRunFile> plain;
    plain.reserve(files.size());
    for (const CameraFile& file : files) {
        // Paths go to the engine in the same encodeName form that ReadCameraFiles uses when
        // opening the files.
        plain.push_back({QFile::encodeName(file.path).toStdString(), file.clock, file.durationMs, file.width, file.height});
    }
    // The returned indices point into files, since plain keeps its order one for one.
    return GroupCameraRuns(plain, naming);
}

std::vector<CameraFile> ReadCameraFiles(const QStringList& paths, const ReadStopped& stopped) {
    std::vector<CameraFile> files;
    for (const QString& path : paths) {
        // Checked before each file, so a stop keeps the files already read and skips the rest; an
        // empty stop function never stops.
        if (stopped && stopped()) break;
        const MediaFacts facts = ReadMediaFacts(QFile::encodeName(path).constData());
        // Every path gets an entry whether or not it could be read.
        files.push_back({path, facts.clock, facts.durationMs, facts.width, facts.height});
    }
    return files;
}

namespace {

void AppendRuns(const std::vector<CameraFile>& files, RunNaming naming, std::vector<std::vector<CameraFile>>* cameras) {
    for (const std::vector<int>& run : GroupCameraRuns(files, naming)) {
        cameras->emplace_back();
        // Indices from the grouping refer to files, so each run is copied out in the order the
        // grouping gives.
        for (const int index : run) cameras->back().push_back(files[static_cast<size_t>(index)]);
    }
}

}  // namespace

std::vector<std::vector<CameraFile>> CamerasOf(const QStringList& paths, const ReadStopped& stopped) {
    QStringList files;
    QStringList folders;
    for (const QString& path : paths) (QFileInfo(path).isDir() ? folders : files) << path;
    std::vector<std::vector<CameraFile>> cameras;
    // Loose files are grouped among themselves before any folder, and each folder is grouped only
    // within its own files, so no run mixes two folders or a folder with a loose file.
    AppendRuns(ReadCameraFiles(files, stopped), RunNaming::StampedNamesOnly, &cameras);
    for (const QString& folder : folders) AppendRuns(ReadCameraFiles(CameraFilesInFolder(folder), stopped), RunNaming::SameKey, &cameras);
    return cameras;
}

QStringList CameraFilesInFolder(const QString& folder) {
    const QString prefix = WithTrailingSlash(folder);
    QStringList names = ScanPlaylistFolder(prefix, [](const QString& path) {
        return IsRecordFile(QFile::encodeName(path).constData());
    });
    // Sorted before the prefix is added, so the order is name order within the folder.
    std::sort(names.begin(), names.end());
    for (QString& name : names) name.prepend(prefix);
    return names;
}

std::vector<CameraFile> CameraRunBeside(const QString& path, const ReadStopped& stopped) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QString key = CameraNameKey(QFileInfo(absolute).fileName());
    QStringList candidates;
    for (const QString& candidate : CameraFilesInFolder(QFileInfo(absolute).absolutePath())) {
        // Only files sharing the given file's name key are read, so a folder full of other cameras
        // is not opened file by file.
        if (QFileInfo(candidate).absoluteFilePath() == absolute || CameraNameKey(QFileInfo(candidate).fileName()) == key)
            candidates << candidate;
    }
    const std::vector<CameraFile> files = ReadCameraFiles(candidates, stopped);
    for (const std::vector<int>& run : GroupCameraRuns(files, RunNaming::SameKey)) {
        std::vector<CameraFile> camera;
        bool holdsFile = false;
        for (const int index : run) {
            camera.push_back(files[static_cast<size_t>(index)]);
            holdsFile = holdsFile || QFileInfo(camera.back().path).absoluteFilePath() == absolute;
        }
        // The first run holding the file is the answer; when none does, for instance because the
        // folder scan did not accept the file, the result is empty.
        if (holdsFile) return camera;
    }
    return {};
}
