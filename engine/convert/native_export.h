#pragma once
// Native export: a stretch of a recording written as a recording, byte for byte. The export holds
// the source's file header unchanged, then the source's frames unchanged (frame header and payload)
// in the source's order, from the key picture at or before the stretch's start (the first key
// picture when there is none before) to the last picture at or before its end, with the sound
// frames among them that lie within the stretch. Reading the export therefore gives the pictures,
// sound and recorder's stamps of that stretch of the source. Damaged bytes the reader steps over
// are left out, and so are frames of kinds the format does not have. The export's size and SHA-256
// are taken as it is written. Like a conversion, it is written under a temporary name and takes its
// final name only when complete; a source that vanishes or shrinks meanwhile fails the export.
// A container file (mp4, mkv, avi) is exported natively by copying its picture stream and sound,
// packet by packet, into a file of its own kind (container_pass.h).
// Threads: as CRecordConverter.

#include <atomic>
#include <string>

#include "engine/convert/export_facts.h"
#include "engine/convert/record_converter.h"
#include "engine/convert/sha256.h"

struct NativeExportResult {
    ConvertResult result;  // outputPath: the export written
    FileDigest digest;     // of the export, when written
    StretchFacts facts;
};

class CNativeExporter {
public:
    explicit CNativeExporter(const std::atomic<bool>* cancel = nullptr) : m_cancel(cancel) {}

    // Writes NativePathFor(source, folder, stretch), or the first free name after it.
    NativeExportResult Export(const std::string& source, const std::string& folder,
                              const std::optional<ConvertStretch>& stretch,
                              const CRecordConverter::ProgressFn& progress = {}) const;

    // What an export of the stretch would hold, without writing it: for the manifest of a
    // conversion of the same stretch. kOk, or why the source cannot be read.
    ConvertStatus Survey(const std::string& source, const std::optional<ConvertStretch>& stretch,
                         StretchFacts* facts, std::string* detail) const;

private:
    NativeExportResult ExportContainer(const std::string& source, const std::string& folder,
                                       const std::optional<ConvertStretch>& stretch,
                                       const CRecordConverter::ProgressFn& progress) const;

    const std::atomic<bool>* m_cancel;
};
