/*
 * Checks an export against its manifest. VerifyManifest reads and parses the manifest, then runs
 * CheckFile on each listed file, resolved against the manifest's folder, and on each source path
 * that exists. It counts every result other than kOk. CheckFile writes one line per file, so the
 * output is a per-file report and then a summary line. The count decides the exit status.
 */
#include "tools/kadrel/manifest_check.h"

#include <QFile>
#include <filesystem>
#include <ostream>

#include "engine/convert/sha256.h"
#include "tools/kadrel/command_line.h"
#include "tools/kadrel/export_manifest.h"

namespace {

// VerifyManifest counts kDiffers and kMissing alike as failures.
enum class Check { kOk, kDiffers, kMissing };

// One line: "<label>: OK", or what differs.
Check CheckFile(const std::string& label, const std::string& path, uint64_t size, const std::string& sha256,
                std::ostream& out) {
    FileDigest digest;
    std::string detail;
    std::error_code error;
    // A path that does not exist, an existence check that itself errors, and a file DigestFile
    // cannot read are all reported as missing. The detail is appended only when DigestFile filled
    // it.
    if (!std::filesystem::exists(path, error) || !DigestFile(path, &digest, &detail)) {
        out << label << ": missing" << (detail.empty() ? "" : " (" + detail + ")") << "\n";
        return Check::kMissing;
    }
    // Size is compared before the hash, so a file of the wrong length is reported by its size
    // alone.
    if (digest.size != size) {
        out << label << ": differs: size " << digest.size << " bytes, the manifest says " << size << "\n";
        return Check::kDiffers;
    }
    if (digest.sha256 != sha256) {
        out << label << ": differs: SHA-256 " << digest.sha256 << ", the manifest says " << sha256 << "\n";
        return Check::kDiffers;
    }
    out << label << ": OK\n";
    return Check::kOk;
}

}  // namespace

int VerifyManifest(const std::string& manifestPath, std::ostream& out) {
    QFile file(QFile::decodeName(QByteArray::fromStdString(manifestPath)));
    if (!file.open(QIODevice::ReadOnly)) {
        out << manifestPath << ": the manifest cannot be read (" << file.errorString().toStdString() << ")\n";
        return kExitSomeFailed;
    }
    std::string error;
    const std::optional<ExportManifest> manifest = ParseManifest(file.readAll(), &error);
    if (!manifest) {
        out << manifestPath << ": not a manifest: " << error << "\n";
        return kExitSomeFailed;
    }
    // Listed names are relative to the manifest's folder. A bare manifest name has an empty
    // parent, so its names resolve against the current directory.
    const std::filesystem::path folder = std::filesystem::path(manifestPath).parent_path();
    size_t failed = 0;
    for (const ManifestFile& listed : manifest->files) {
        const std::string path = (folder / listed.name).string();
        if (CheckFile(listed.name, path, listed.size, listed.sha256, out) != Check::kOk) ++failed;
    }
    for (const ManifestSource& source : manifest->sources) {
        const std::string label = "source " + source.path;
        std::error_code unreachable;
        // Source paths are used as written. A source that cannot be found is skipped without
        // counting as failed.
        if (!std::filesystem::exists(source.path, unreachable)) {
            out << label << ": out of reach, not checked\n";
            continue;
        }
        if (CheckFile(label, source.path, source.size, source.sha256, out) != Check::kOk) ++failed;
    }
    out << (failed == 0 ? "all files match the manifest\n" : std::to_string(failed) + " not as the manifest says\n")
        << std::flush;
    return failed == 0 ? kExitConverted : kExitSomeFailed;
}
