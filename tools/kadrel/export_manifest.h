#pragma once
// The manifest written beside every export: a JSON file that names each file written with its size
// and SHA-256, and each source with its path, size and SHA-256, the stretch asked for and the one
// written (positions in ms and the recorder's times), what it holds, the gaps and damage inside
// it, and who exported it when with which program. The README describes the format; `Kadrel
// --verify` reads it back. Pure functions of their inputs: any thread.

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr char kManifestFormat[] = "telvane-export-manifest/1";

struct ManifestFile {
    std::string name;  // beside the manifest
    uint64_t size = 0;
    std::string sha256;
    std::string kind;  // ManifestKind*
};

inline constexpr char kManifestKindNative[] = "native";
inline constexpr char kManifestKindMp4[] = "mp4";
inline constexpr char kManifestKindViewingCopy[] = "mp4, re-encoded viewing copy with the recorded time in the picture";

// A stretch in ms from the source's start, and the recorder's clock there (ISO 8601 in UTC; empty
// when the source does not say when it was recorded).
struct ManifestStretch {
    int64_t fromMs = 0;
    int64_t toMs = 0;
    std::string fromClock;
    std::string toClock;
};

struct ManifestSource {
    std::string path;  // absolute
    uint64_t size = 0;
    std::string sha256;
    std::optional<ManifestStretch> asked;  // none: the whole source
    std::optional<ManifestStretch> written;  // first to last picture written; none: not known
    int pictures = 0;
    int soundFrames = -1;                  // -1: not counted
    std::vector<ManifestStretch> gaps;
    std::vector<ManifestStretch> damaged;
};

struct ExportManifest {
    std::vector<ManifestFile> files;
    std::vector<ManifestSource> sources;
    std::string program;
    std::string version;
    std::string exportedAt;  // ISO 8601, UTC
    std::string user;        // login name
};

QByteArray ManifestJson(const ExportManifest& manifest);

// The manifest in bytes; none, with the reason in *error, when they are not a manifest of this
// format: not JSON, another format, or a file or source without its name, size or SHA-256.
std::optional<ExportManifest> ParseManifest(const QByteArray& bytes, std::string* error);
