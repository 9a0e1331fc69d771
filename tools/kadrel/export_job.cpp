/*
 * Runs one export job: it hashes the source, writes the native export, the MP4 or both, checks
 * that the source still matches its earlier state, and writes the manifest last. JobFiles records
 * each finished export with its digest and deletes them all unless the job reaches its end, so an
 * early return leaves no exports behind. Part splits the progress between the two exports.
 * StretchFacts, taken from the native export or, when only an MP4 is written, from a survey of the
 * source, fill the manifest's source entry.
 */
#include "tools/kadrel/export_job.h"

#include <QDateTime>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>

#include "engine/convert/hashed_output.h"
#include "engine/convert/native_export.h"
#include "engine/convert/pending_output.h"
#include "engine/convert/sha256.h"
#include "engine/convert/source_state.h"
#include "tools/kadrel/export_manifest.h"

#ifndef TELVANE_VERSION_TEXT
// Used when the build defines no version text.
#define TELVANE_VERSION_TEXT "unversioned"
#endif

namespace {

std::string FileNameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// The clock's time positionMs after its start, written in UTC.
std::string ClockAt(const RecordedClock& clock, int64_t positionMs) {
    return FormatClockIso8601(clock, positionMs, ClockZone::Utc);
}

// A manifest stretch holds the positions in ms together with the clock times they fall on.
ManifestStretch StretchAt(const RecordedClock& clock, int64_t fromMs, int64_t toMs) {
    return {fromMs, toMs, ClockAt(clock, fromMs), ClockAt(clock, toMs)};
}

std::vector<ManifestStretch> SpansAt(const RecordedClock& clock, const std::vector<PositionSpan>& spans) {
    std::vector<ManifestStretch> stretches;
    for (const PositionSpan& span : spans) stretches.push_back(StretchAt(clock, span.fromMs, span.toMs));
    return stretches;
}

// The path is made absolute and normalised: "a/../b.rec" from "/data" becomes "/data/b.rec". When
// facts.walked is false only size, hash, the asked stretch and the picture count are filled.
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
    // Deletes every recorded export unless Keep was called. RunExportJob calls Keep only after the
    // manifest is written, so every earlier return deletes them.
    ~JobFiles() {
        if (m_bKept) return;
        for (const std::string& path : m_paths) ::unlink(path.c_str());
    }
    void Add(const std::string& path, const FileDigest& digest, const char* kind) {
        m_paths.push_back(path);
        // Only the name is stored, because the manifest lies beside the exports.
        m_files.push_back({FileNameOf(path), digest.size, digest.sha256, kind});
    }
    const std::vector<std::string>& Paths() const { return m_paths; }
    const std::vector<ManifestFile>& Files() const { return m_files; }
    void Keep() { m_bKept = true; }

private:
    std::vector<std::string> m_paths;
    std::vector<ManifestFile> m_files;
    bool m_bKept = false;
};

// Each step runs only when the one before it succeeded: the JSON goes to PendingOutput's temporary
// file and gets its final name only at Commit, and the first failure leaves its reason in detail.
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
    // An empty callback stays empty. Otherwise it maps into the share: with start 0.5 and share
    // 0.5, a fraction of 0.4 reports 0.7.
    if (!progress) return {};
    return [progress, start, share](double fraction) { progress(start + fraction * share); };
}

}  // namespace

std::string ProgramVersion() { return TELVANE_VERSION_TEXT; }

std::string LoginName() {
    // Looks up the effective user, then falls back to USER, then to an empty name.
    if (const passwd* entry = ::getpwuid(::geteuid())) return entry->pw_name;
    const char* user = std::getenv("USER");
    return user ? user : "";
}

// "/out/cam1.mp4" gives "/out/cam1.manifest.json"; stem drops only the last extension, so
// "a.b.mp4" gives "a.b.manifest.json".
std::string ManifestPathFor(const std::string& exportPath) {
    const std::filesystem::path path(exportPath);
    return (path.parent_path() / path.stem()).string() + ".manifest.json";
}

ExportJobResult RunExportJob(const std::string& source, const std::string& folder,
                             const std::optional<ConvertStretch>& stretch, const ExportFormats& formats,
                             const CRecordConverter::ProgressFn& progress, const std::atomic<bool>* cancel) {
    ExportJobResult job;
    // Taken before the hash so HeldBy can compare the source against it after the exports.
    const SourceState before = SourceState::Of(source);
    FileDigest sourceDigest;
    if (!before.present || !DigestFile(source, &sourceDigest, &job.detail, cancel)) {
        // A failed hash counts as cancelled only when the cancel flag is set; otherwise it is
        // kNotRecording.
        job.status = cancel && cancel->load() ? ConvertStatus::kCancelled : ConvertStatus::kNotRecording;
        return job;
    }
    JobFiles files;
    StretchFacts facts;
    // With both formats each export gets half of the progress; a single format gets all of it.
    const double nativeShare = formats.native && formats.mp4 ? 0.5 : 1.0;
    if (formats.native) {
        NativeExportResult exported = CNativeExporter(cancel).Export(source, folder, stretch, Part(progress, 0, nativeShare));
        // Nothing is recorded in files yet, so nothing needs deleting.
        if (exported.result.status != ConvertStatus::kOk) {
            job.status = exported.result.status;
            job.detail = exported.result.detail;
            return job;
        }
        files.Add(exported.result.outputPath, exported.digest, kManifestKindNative);
        facts = exported.facts;
    }
    if (formats.mp4) {
        const double start = formats.native ? nativeShare : 0.0;
        ConvertResult converted = CRecordConverter(cancel).Convert(source, folder, Part(progress, start, 1.0 - start), stretch);
        FileDigest digest;
        // The MP4 muxer goes back to finish the file's header once its data is written, so its
        // digest is taken from the finished file.
        if (converted.status == ConvertStatus::kOk && !DigestFile(converted.outputPath, &digest, &converted.detail)) {
            converted.status = ConvertStatus::kCannotWrite;
        }
        if (converted.status == ConvertStatus::kOk) files.Add(converted.outputPath, digest, kManifestKindMp4);
        else if (!converted.outputPath.empty()) ::unlink(converted.outputPath.c_str());
        if (converted.status != ConvertStatus::kOk) {
            job.status = converted.status;
            job.detail = converted.detail;
            return job;
        }
        // With only an MP4, Survey walks the source for the manifest's facts; if it fails, walked
        // is cleared so the entry leaves out the written stretch, gaps and damage. The picture
        // count comes from the conversion.
        if (!formats.native) {
            facts.asked = stretch;
            std::string unread;
            if (CNativeExporter(cancel).Survey(source, stretch, &facts, &unread) != ConvertStatus::kOk) facts.walked = false;
            facts.pictures = converted.pictures;
        }
    }
    // After the exports the source must still match the state taken before; otherwise the job
    // fails with kCannotRead and its exports are deleted.
    if (!before.HeldBy(source, &job.detail)) {
        job.status = ConvertStatus::kCannotRead;
        return job;
    }
    ExportManifest manifest;
    manifest.files = files.Files();
    manifest.sources.push_back(SourceEntry(source, sourceDigest, facts));
    manifest.program = kManifestProgram;
    manifest.version = ProgramVersion();
    manifest.exportedAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
    manifest.user = LoginName();
    // The manifest is named after the first export: the native one when written, else the MP4.
    if (!WriteManifest(ManifestPathFor(files.Paths().front()), manifest, &job.manifestPath, &job.detail)) {
        job.status = ConvertStatus::kCannotWrite;
        return job;
    }
    // Keep comes only after the manifest is committed, so a manifest failure still deletes the
    // exports.
    files.Keep();
    job.written = files.Paths();
    // Clears whatever earlier steps left there, so a successful job carries no detail.
    job.detail.clear();
    job.status = ConvertStatus::kOk;
    return job;
}
