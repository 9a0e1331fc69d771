#pragma once
// Kadrel's command line. Two forms:
//   Kadrel [LANGUAGE-ID] [RECORDING... [--from MS --to MS]]
//                                 the window; the player starts it with the id of its language, in
//                                 decimal, and the file it plays with the stretch marked in it
//   Kadrel --to-mp4 RECORDING... [--from MS --to MS] [--out DIR]
//                                 no window: converts each recording (just that stretch of it, in
//                                 ms from its start), one line each, exit status 0 when every one
//                                 converted
//   Kadrel --native RECORDING... [--from MS --to MS] [--to-mp4] [--out DIR]
//                                 no window: the stretch written as a recording of the source's
//                                 own format, byte for byte (native_export.h); with --to-mp4 an
//                                 MP4 as well. Every export gets a manifest beside it
//                                 (export_job.h)
//   Kadrel --verify MANIFEST      no window: checks the files a manifest lists (manifest_check.h)
//   Kadrel --to-mp4 FILE... --from-clock TIME --to-clock TIME [--out DIR]
//                                 no window: what each camera recorded in that stretch of recorded
//                                 time (clock_export.h), one MP4 per camera; TIME is ISO 8601, in
//                                 local time when it names no zone (clock_export_request.h)
// It is read before any Qt object exists, so the command-line form needs no display.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "engine/clock_export_request.h"
#include "engine/convert/record_converter.h"
#include "tools/kadrel/export_job.h"

// Exit statuses of the command-line form.
constexpr int kExitConverted = 0;
constexpr int kExitSomeFailed = 1;  // also: a stretch of recorded time that cannot be exported
constexpr int kExitUsage = 2;

struct KadrelArguments {
    enum class Mode { kWindow, kConvert, kVerify, kHelp, kWrong };
    Mode mode = Mode::kWindow;
    std::vector<std::string> recordings;
    ExportFormats formats;               // kConvert: what each export writes
    std::string manifest;                // kVerify: the manifest to check
    std::string outputFolder;            // empty: next to each recording
    std::optional<uint32_t> languageId;  // the window's language, when given
    std::optional<ConvertStretch> stretch;  // when --from and --to were given
    std::optional<ClockStretch> clockStretch;  // when --from-clock and --to-clock were given
    std::string error;                   // why the command line is wrong
    int wrongStatus = kExitUsage;        // the exit status it ends with: kExitSomeFailed for times
                                         // that are written well but name no stretch
};

KadrelArguments ParseKadrelArguments(const std::vector<std::string>& arguments);

const char* KadrelUsage();

// Converts every recording of a kConvert command line, one after the other, writing a line per
// recording to out (and, when interactive, a percentage that updates in place). An output folder
// that does not exist yet is made.
int RunCommandLineConversions(const KadrelArguments& arguments, std::ostream& out, bool interactive);

// The stretch of recorded time of a kConvert command line: a line per camera written and per file
// skipped. When no file recorded anything in the stretch, says so and writes nothing (not even the
// output folder): exit status 1, as when a camera fails.
int RunClockExport(const KadrelArguments& arguments, std::ostream& out, bool interactive);
