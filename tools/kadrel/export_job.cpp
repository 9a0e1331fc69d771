#include "tools/kadrel/export_job.h"

#include <QDateTime>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>

#include "engine/convert/clock_burn.h"
#include "engine/convert/hashed_output.h"
#include "engine/convert/native_export.h"
#include "engine/convert/pending_output.h"
#include "engine/convert/sha256.h"
#include "engine/convert/source_state.h"
#include "engine/recorded_clock_source.h"
#include "platform/program_info.h"
#include "tools/kadrel/export_manifest.h"

namespace {

std::string FileNameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

std::string ClockAt(const RecordedClock& clock, int64_t positionMs) {
    return FormatClockIso8601(clock, positionMs, ClockZone::Utc);
}

ManifestStretch StretchAt(const RecordedClock& clock, int64_t fromMs, int64_t toMs) {
    return {fromMs, toMs, ClockAt(clock, fromMs), ClockAt(clock, toMs)};
}

std::vector<ManifestStretch> SpansAt(const RecordedClock& clock, const std::vector<PositionSpan>& spans) {
    std::vector<ManifestStretch> stretches;
    for (const PositionSpan& span : spans) stretches.push_back(StretchAt(clock, span.fromMs, span.toMs));
    return stretches;
}

ManifestSource SourceEntry(const std::string& source, const FileDigest& digest, const StretchFacts& facts) {
    ManifestSource entry;
    entry.path = std::filesystem::absolute(source).lexically_normal().string();
    entry.size = digest.size;
    entry.sha256 = digest.sha256;
    if (facts.asked) entry.asked = StretchAt(facts.clock, facts.asked->fromMs, facts.asked->toMs);
    entry.pictures = facts.pictures;
    if (!facts.walked) return entry;  // a container: what its MP4 holds was counted by the conversion
    entry.written = StretchAt(facts.clock, facts.firstPictureMs, facts.lastPictureMs);
    entry.soundFrames = facts.soundFrames;
    entry.gaps = SpansAt(facts.clock, facts.gaps);
    entry.damaged = SpansAt(facts.clock, facts.damaged);
    return entry;
}

// The exports written so far, removed again unless the job completes.
class JobFiles {
public:
    ~JobFiles() {
        if (m_bKept) return;
        for (const std::string& path : m_removed) ::unlink(path.c_str());
    }
    // Removed with the rest unless the job completes, though not (yet) one of its exports.
    void Hold(const std::string& path) {
        if (std::find(m_removed.begin(), m_removed.end(), path) == m_removed.end()) m_removed.push_back(path);
    }
    void Add(const std::string& path, const FileDigest& digest, const char* kind) {
        Hold(path);
        m_paths.push_back(path);
        m_files.push_back({FileNameOf(path), digest.size, digest.sha256, kind});
    }
    const std::vector<std::string>& Paths() const { return m_paths; }
    const std::vector<ManifestFile>& Files() const { return m_files; }
    void Keep() { m_bKept = true; }

private:
    std::vector<std::string> m_removed;
    std::vector<std::string> m_paths;
    std::vector<ManifestFile> m_files;
    bool m_bKept = false;
};

bool WriteManifest(const std::string& wantedPath, const ExportManifest& manifest, std::string* finalPath,
                   std::string* detail) {
    PendingOutput pending;
    HashedOutput output;
    FileDigest digest;
    const QByteArray json = ManifestJson(manifest);
    return pending.Create(wantedPath, detail) && output.Open(pending.TemporaryPath(), detail) &&
           output.Write(json.constData(), size_t(json.size()), detail) && output.Finish(&digest, detail) &&
           pending.Commit(finalPath, detail);
}

// A part of the job's progress: [start, start + share).
CRecordConverter::ProgressFn Part(const CRecordConverter::ProgressFn& progress, double start, double share) {
    if (!progress) return {};
    return [progress, start, share](double fraction) { progress(start + fraction * share); };
}

}  // namespace

std::string LoginName() {
    if (const passwd* entry = ::getpwuid(::geteuid())) return entry->pw_name;
    const char* user = std::getenv("USER");
    return user ? user : "";
}

std::string ManifestPathFor(const std::string& exportPath) {
    const std::filesystem::path path(exportPath);
    return (path.parent_path() / path.stem()).string() + ".manifest.json";
}

namespace {

// What the job keeps of each source.
struct JobSource {
    SourceState before;
    FileDigest digest;
    StretchFacts facts;
    bool surveyed = false;  // facts were looked for (by its native export or a survey)
    bool used = false;      // something of it was written
};

class ExportJob {
public:
    ExportJob(const ExportRequest& request, const CRecordConverter::ProgressFn& progress,
              const std::atomic<bool>* cancel)
        : m_request(request), m_progress(progress), m_cancel(cancel), m_sources(request.sources.size()) {}

    ExportJobResult Run() {
        const ExportFormats& formats = m_request.formats;
        const double nativeShare = !formats.native ? 0.0 : formats.mp4 ? 0.5 : 1.0;
        if (!HashSources() || (formats.native && !ExportNative(nativeShare)) || (formats.mp4 && !ExportMp4s(nativeShare))) {
            return m_job;
        }
        if (m_files.Paths().empty()) return Fail(ConvertStatus::kNoPictures, {});
        if (!SourcesHeld() || !WriteJobManifest()) return m_job;
        m_files.Keep();
        m_job.written = m_files.Paths();
        m_job.detail.clear();
        m_job.status = ConvertStatus::kOk;
        return m_job;
    }

private:
    bool Cancelled() const { return m_cancel && m_cancel->load(); }
    const ExportSource& Source(size_t index) const { return m_request.sources[index]; }

    ExportJobResult Fail(ConvertStatus status, const std::string& detail) {
        m_job.status = status;
        m_job.detail = detail;
        return m_job;
    }

    bool HashSources() {
        for (size_t i = 0; i < m_sources.size(); ++i) {
            m_sources[i].before = SourceState::Of(Source(i).path);
            if (!m_sources[i].before.present || !DigestFile(Source(i).path, &m_sources[i].digest, &m_job.detail, m_cancel)) {
                Fail(Cancelled() ? ConvertStatus::kCancelled : ConvertStatus::kNotRecording, m_job.detail);
                return false;
            }
        }
        return true;
    }

    void NoteEmpty(size_t index) {
        const std::string& path = Source(index).path;
        if (std::find(m_job.empty.begin(), m_job.empty.end(), path) == m_job.empty.end()) m_job.empty.push_back(path);
    }

    bool ExportNative(double share) {
        const double each = share / double(m_sources.size());
        for (size_t i = 0; i < m_sources.size(); ++i) {
            const ExportSource& source = Source(i);
            const std::string wanted =
                source.nativePath.empty() ? NativePathFor(source.path, m_request.folder, source.stretch) : source.nativePath;
            NativeExportResult exported =
                CNativeExporter(m_cancel).ExportTo(source.path, wanted, source.stretch, Part(m_progress, each * double(i), each));
            if (exported.result.status == ConvertStatus::kNoPictures) {
                NoteEmpty(i);
                continue;
            }
            if (exported.result.status != ConvertStatus::kOk) {
                Fail(exported.result.status, exported.result.detail);
                return false;
            }
            m_files.Add(exported.result.outputPath, exported.digest, kManifestKindNative);
            m_sources[i].facts = exported.facts;
            m_sources[i].surveyed = m_sources[i].used = true;
        }
        return true;
    }

    std::vector<ExportedMp4> WriteEachMp4(const CRecordConverter::ProgressFn& progress) const {
        std::vector<ExportedMp4> mp4s;
        const double each = 1.0 / double(m_sources.size());
        for (size_t i = 0; i < m_sources.size(); ++i) {
            const ExportSource& source = Source(i);
            ConvertResult result = CRecordConverter(m_cancel).Convert(source.path, m_request.folder,
                                                                      Part(progress, each * double(i), each), source.stretch);
            const bool failed = result.status != ConvertStatus::kOk && result.status != ConvertStatus::kNoPictures;
            mp4s.push_back({{i}, {0}, std::move(result)});
            if (failed) break;
        }
        return mp4s;
    }

    // The burning takes most of the MP4's time: it decodes and encodes every picture.
    bool ExportMp4s(double start) {
        const double share = 1.0 - start;
        const double copyShare = m_request.formats.burnClock ? share / 4 : share;
        const CRecordConverter::ProgressFn copyProgress = Part(m_progress, start, copyShare);
        std::vector<ExportedMp4> mp4s = m_request.writeMp4 ? m_request.writeMp4(copyProgress, m_cancel) : WriteEachMp4(copyProgress);
        for (const ExportedMp4& mp4 : mp4s)
            if (mp4.result.status == ConvertStatus::kOk) m_files.Hold(mp4.result.outputPath);
        for (const ExportedMp4& mp4 : mp4s) {
            if (mp4.result.status == ConvertStatus::kOk) continue;
            if (mp4.result.status != ConvertStatus::kNoPictures) {
                Fail(mp4.result.status, mp4.result.detail);
                return false;
            }
            for (const size_t index : mp4.sources) NoteEmpty(index);
        }
        const double burnEach = (share - copyShare) / double(std::max<size_t>(mp4s.size(), 1));
        for (size_t i = 0; i < mp4s.size(); ++i) {
            if (mp4s[i].result.status != ConvertStatus::kOk) continue;
            if (!FinishMp4(mp4s[i], Part(m_progress, start + copyShare + burnEach * double(i), burnEach))) return false;
        }
        return true;
    }

    // What the MP4's sources hold (for the manifest, and the clock burnt in), then the time burnt
    // in when asked, then its digest. The MP4 muxer goes back to finish the file's header once its
    // data is written, so its digest is taken from the finished file.
    bool FinishMp4(const ExportedMp4& mp4, const CRecordConverter::ProgressFn& progress) {
        for (const size_t index : mp4.sources) Survey(index, mp4);
        const ConvertResult& result = mp4.result;
        std::string detail;
        if (m_request.formats.burnClock) {
            const std::optional<BurnedClock> clock = BurnedClockOf(mp4, &detail);
            const ConvertStatus burnt =
                clock ? BurnClockInto(result.outputPath, *clock, m_cancel, progress, &detail) : ConvertStatus::kFailed;
            if (burnt != ConvertStatus::kOk) {
                Fail(burnt, detail);
                return false;
            }
        }
        FileDigest digest;
        if (!DigestFile(result.outputPath, &digest, &detail)) {
            Fail(ConvertStatus::kCannotWrite, detail);
            return false;
        }
        m_files.Add(result.outputPath, digest, m_request.formats.burnClock ? kManifestKindViewingCopy : kManifestKindMp4);
        return true;
    }

    // A source exported as an MP4 alone is surveyed for the manifest as its native export would be.
    void Survey(size_t index, const ExportedMp4& mp4) {
        JobSource& source = m_sources[index];
        source.used = true;
        if (!source.surveyed) {
            source.surveyed = true;
            source.facts.asked = Source(index).stretch;
            std::string unread;
            if (CNativeExporter(m_cancel).Survey(Source(index).path, Source(index).stretch, &source.facts, &unread) !=
                ConvertStatus::kOk) {
                source.facts.walked = false;
            }
        }
        // A container's pictures were counted by the conversion.
        if (!source.facts.walked && mp4.sources.size() == 1) source.facts.pictures = mp4.result.pictures;
    }

    RecordedClock ClockOf(size_t index) const {
        const JobSource& source = m_sources[index];
        return source.facts.walked ? source.facts.clock : ReadRecordedClock(Source(index).path.c_str());
    }

    std::optional<BurnedClock> BurnedClockOf(const ExportedMp4& mp4, std::string* detail) const {
        BurnedClock clock;
        const int64_t originMs = mp4.result.originMs;
        for (size_t k = 0; k < mp4.sources.size(); ++k) {
            const int64_t shiftMs = k < mp4.shiftsMs.size() ? mp4.shiftsMs[k] : 0;
            clock.push_back({shiftMs - originMs, ClockOf(mp4.sources[k]), originMs - shiftMs});
            if (!clock.back().clock.IsKnown()) {
                *detail = FileNameOf(Source(mp4.sources[k]).path) + " does not say when it was recorded: no time to draw";
                return std::nullopt;
            }
        }
        return clock;
    }

    bool SourcesHeld() {
        for (size_t i = 0; i < m_sources.size(); ++i) {
            if (m_sources[i].used && !m_sources[i].before.HeldBy(Source(i).path, &m_job.detail)) {
                Fail(ConvertStatus::kCannotRead, m_job.detail);
                return false;
            }
        }
        return true;
    }

    bool WriteJobManifest() {
        ExportManifest manifest;
        manifest.files = m_files.Files();
        for (size_t i = 0; i < m_sources.size(); ++i) {
            if (m_sources[i].used) manifest.sources.push_back(SourceEntry(Source(i).path, m_sources[i].digest, m_sources[i].facts));
        }
        manifest.program = kManifestProgram;
        manifest.version = ProgramVersion();
        manifest.exportedAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
        manifest.user = LoginName();
        const std::string wanted =
            m_request.manifestPath.empty() ? ManifestPathFor(m_files.Paths().front()) : m_request.manifestPath;
        if (WriteManifest(wanted, manifest, &m_job.manifestPath, &m_job.detail)) return true;
        Fail(ConvertStatus::kCannotWrite, m_job.detail);
        return false;
    }

    const ExportRequest& m_request;
    const CRecordConverter::ProgressFn& m_progress;
    const std::atomic<bool>* m_cancel;
    std::vector<JobSource> m_sources;
    JobFiles m_files;
    ExportJobResult m_job;
};

// Where each of a camera's MP4s has its files: their places in the request, and how far each
// file's start lies after the first's on the recorder's clock.
ExportedMp4 CameraMp4(const ClockExportCamera& camera, const ClockExportResult& exported) {
    ExportedMp4 mp4;
    mp4.result = exported.result;
    for (const std::string& path : exported.sources) {
        const auto piece = std::find_if(camera.pieces.begin(), camera.pieces.end(),
                                        [&](const ClockExportPiece& each) { return each.path == path; });
        if (piece == camera.pieces.end()) continue;
        if (mp4.sources.empty()) mp4.shiftsMs.push_back(0);
        else mp4.shiftsMs.push_back(piece->startEpochMs - camera.pieces[mp4.sources.front()].startEpochMs);
        mp4.sources.push_back(size_t(piece - camera.pieces.begin()));
    }
    return mp4;
}

}  // namespace

ExportJobResult RunExportJob(const ExportRequest& request, const CRecordConverter::ProgressFn& progress,
                             const std::atomic<bool>* cancel) {
    if (request.sources.empty()) return {};
    return ExportJob(request, progress, cancel).Run();
}

ExportJobResult RunExportJob(const std::string& source, const std::string& folder,
                             const std::optional<ConvertStretch>& stretch, const ExportFormats& formats,
                             const CRecordConverter::ProgressFn& progress, const std::atomic<bool>* cancel) {
    return RunExportJob(ExportRequest{{{source, stretch, {}}}, folder, formats, {}, {}}, progress, cancel);
}

ExportRequest CameraExportRequest(const ClockExportCamera& camera, int64_t fromEpochMs, const std::string& folder,
                                  const ExportFormats& formats) {
    ExportRequest request;
    for (const ClockExportPiece& piece : camera.pieces) {
        request.sources.push_back(
            {piece.path, piece.stretch, ClockExportNativePath(camera.name, fromEpochMs, folder, piece.path)});
    }
    request.folder = folder;
    request.formats = formats;
    // The camera's manifest is named as its MP4 is, whichever of its exports is written.
    request.manifestPath = ManifestPathFor(ClockExportPath(camera.name, fromEpochMs, folder, camera.pieces.front().path));
    request.writeMp4 = [camera, fromEpochMs, folder](const CRecordConverter::ProgressFn& progress,
                                                      const std::atomic<bool>* cancel) {
        std::vector<ExportedMp4> mp4s;
        for (const ClockExportResult& exported : CClockExporter(cancel).ExportCamera(camera, fromEpochMs, folder, progress))
            mp4s.push_back(CameraMp4(camera, exported));
        return mp4s;
    };
    return request;
}
