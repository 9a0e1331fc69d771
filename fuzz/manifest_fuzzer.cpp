// An export's manifest on arbitrary bytes, as `Kadrel --verify` reads one handed over with the
// footage: it is refused with a reason, or read; what is read, written again, reads back the same,
// and no file it names reaches outside the manifest's folder.

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_input.h"
#include "tools/kadrel/export_manifest.h"

namespace {

bool SameFiles(const ExportManifest& a, const ExportManifest& b) {
    if (a.files.size() != b.files.size() || a.sources.size() != b.sources.size()) return false;
    for (size_t i = 0; i < a.files.size(); ++i) {
        if (a.files[i].name != b.files[i].name || a.files[i].size != b.files[i].size ||
            a.files[i].sha256 != b.files[i].sha256)
            return false;
    }
    for (size_t i = 0; i < a.sources.size(); ++i) {
        if (a.sources[i].path != b.sources[i].path || a.sources[i].size != b.sources[i].size) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    std::string error;
    const std::optional<ExportManifest> manifest = ParseManifest(bytes, &error);
    if (!manifest) {
        FuzzRequire(!error.empty(), "a refused manifest says why");
        return 0;
    }
    for (const ManifestFile& file : manifest->files) {
        FuzzRequire(!file.name.empty() && file.name.find('/') == std::string::npos && file.name != "." &&
                        file.name != "..",
                    "a file named by a manifest lies beside it");
    }
    std::string again;
    const std::optional<ExportManifest> reread = ParseManifest(ManifestJson(*manifest), &again);
    FuzzRequire(reread.has_value(), "a manifest written from one read is read");
    FuzzRequire(SameFiles(*manifest, *reread), "a manifest written again names the same files");
    return 0;
}
