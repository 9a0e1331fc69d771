/*
 * Turns Kadrel's argument list into a KadrelArguments and runs the window-less exports it
 * describes. ParseKadrelArguments picks the form from arguments[1] alone: help, a convert form
 * handed to ParseConvert, verify, or else the window form with an optional language id. The option
 * structs gather their values during the loop and judge them in Finish afterwards, so a missing
 * partner or a reversed stretch is found whatever the order of options. RunCommandLineConversions
 * exports each recording through RunExportJob, or hands a recorded-time stretch to RunClockExport,
 * which plans per camera before writing; both print a line per item and a summary and return
 * kExitConverted or kExitSomeFailed.
 */
#include "tools/kadrel/command_line.h"

#include <filesystem>
#include <ostream>
#include <system_error>

#include "engine/convert/clock_export.h"
#include "engine/convert/record_converter.h"
#include "engine/recorded_clock.h"

namespace {

// The largest id ParseDecimalId accepts, 65535.
constexpr uint32_t kLargestLanguageId = 0xFFFF;

// Accepts plain decimal digits only, with no sign or spaces. At most five digits keeps the value
// below 100000, so the uint32_t cannot overflow before the range check: "1033" gives 1033, while
// "70000" passes the length test and is refused by the range check.
std::optional<uint32_t> ParseDecimalId(const std::string& text) {
    if (text.empty() || text.size() > 5) return std::nullopt;
    uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + uint32_t(c - '0');
    }
    if (value > kLargestLanguageId) return std::nullopt;
    return value;
}

// Accepts digits only, so a time is never negative: "-5", "1.5" and "" give nullopt. The limit of
// 15 digits keeps the value under 10^15, far inside int64_t, so the accumulation cannot overflow.
std::optional<int64_t> ParseMs(const std::string& text) {
    if (text.empty() || text.size() > 15) return std::nullopt;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The stretch options: "--from MS" and "--to MS" go together. True when arguments[*i] was one
// (and its value is consumed); a wrong one leaves its reason in parsed.error.
struct StretchOptions {
    // Each is set on its own as its option is seen; a repeated "--from" replaces the earlier
    // value.
    std::optional<int64_t> fromMs, toMs;

    // The value slot is consumed even when it is missing or not a number, so "--from abc" swallows
    // "abc" instead of leaving it as a recording; the caller's loop then stops because error is
    // set.
    bool Take(const std::vector<std::string>& arguments, size_t* i, std::string* error) {
        const std::string& option = arguments[*i];
        if (option != "--from" && option != "--to") return false;
        // Running off the end of the list gives the same message as a value that is not a number.
        std::optional<int64_t> value = *i + 1 < arguments.size() ? ParseMs(arguments[*i + 1]) : std::nullopt;
        if (!value) *error = option + " needs a time in ms";
        else (option == "--from" ? fromMs : toMs) = value;
        // Steps onto the value; when the option was last, *i reaches arguments.size() and the
        // caller's loop ends.
        ++*i;
        return true;
    }

    // Runs after all options are read. Neither given leaves no stretch and no error; one alone is
    // an error; equal or reversed values are refused, so "--from 5000 --to 5000" fails while
    // "--from 1000 --to 5000" gives the stretch {1000, 5000}.
    void Finish(KadrelArguments* parsed) const {
        if (!fromMs && !toMs) return;
        if (!fromMs || !toMs) parsed->error = "--from and --to go together";
        else if (*toMs <= *fromMs) parsed->error = "--to must come after --from";
        else parsed->stretch = ConvertStretch{*fromMs, *toMs};
    }
};

// Shown in both clock error messages so the user sees the accepted form.
constexpr char kClockForm[] = "a date and time such as 2025-12-10T02:10:00, or with its zone 2025-12-10T02:10:00+01:00";

// The recorded-time options: "--from-clock TIME" and "--to-clock TIME" go together. Times that are
// not understood, or that name no stretch, end the program with kExitSomeFailed.
struct ClockOptions {
    // Epoch ms, read as local time unless the text names its own zone.
    std::optional<int64_t> fromEpochMs, toEpochMs;

    // A missing value keeps the default usage status, while a time that cannot be read sets
    // kExitSomeFailed, the status the help text gives wrong times. A missing value does not
    // advance *i; the caller stops anyway because error is set.
    bool Take(const std::vector<std::string>& arguments, size_t* i, KadrelArguments* parsed) {
        const std::string& option = arguments[*i];
        if (option != kFromClockOption && option != kToClockOption) return false;
        if (*i + 1 >= arguments.size()) {
            parsed->error = option + " needs a time: " + kClockForm;
            return true;
        }
        // Advancing before the parse consumes the value whether or not it can be read.
        const std::string& text = arguments[++*i];
        int64_t epochMs = 0;
        if (!ParseClockMoment(text, ClockZone::Local, &epochMs)) {
            parsed->error = option + ": \"" + text + "\" is not " + kClockForm;
            parsed->wrongStatus = kExitSomeFailed;
            return true;
        }
        (option == kFromClockOption ? fromEpochMs : toEpochMs) = epochMs;
        return true;
    }

    // Must run after StretchOptions::Finish: it refuses a recorded-time stretch when --from/--to
    // already set parsed->stretch. Equal or reversed times are echoed back through ClockArgument
    // and end with kExitSomeFailed, not kExitUsage.
    void Finish(KadrelArguments* parsed) const {
        if (!fromEpochMs && !toEpochMs) return;
        if (!fromEpochMs || !toEpochMs) {
            parsed->error = std::string(kFromClockOption) + " and " + kToClockOption + " go together";
        } else if (parsed->stretch) {
            parsed->error = "a stretch is given either in ms (--from, --to) or in recorded time, not both";
        } else if (*toEpochMs <= *fromEpochMs) {
            parsed->error = std::string(kToClockOption) + " " + ClockArgument(*toEpochMs) + " is not after " +
                            kFromClockOption + " " + ClockArgument(*fromEpochMs);
            parsed->wrongStatus = kExitSomeFailed;
        } else {
            parsed->clockStretch = ClockStretch{*fromEpochMs, *toEpochMs};
        }
    }
};

constexpr char kNativeOption[] = "--native";
constexpr char kVerifyOption[] = "--verify";

// "--native" and "--to-mp4" each ask for their kind of export; the first one names the mode.
bool TakeFormat(const std::string& option, ExportFormats* formats) {
    // Later format options only switch flags on, never off, so "--native a.rec --to-mp4" asks for
    // both exports.
    if (option == kNativeOption) formats->native = true;
    else if (option == kToMp4Option) formats->mp4 = true;
    else return false;
    return true;
}

KadrelArguments ParseConvert(const std::vector<std::string>& arguments) {
    KadrelArguments parsed;
    parsed.mode = KadrelArguments::Mode::kConvert;
    // The mode argument sets the starting formats and clears the other flag: "--native" alone
    // writes only the native export, overriding the default mp4 = true.
    parsed.formats = ExportFormats{arguments[1] == kNativeOption, arguments[1] == kToMp4Option};
    StretchOptions stretch;
    ClockOptions clock;
    bool optionsEnded = false;
    // Index 0 is the program and index 1 the mode, already read. The loop stops at the first error
    // so a later argument cannot replace its message.
    for (size_t i = 2; i < arguments.size() && parsed.error.empty(); ++i) {
        const std::string& argument = arguments[i];
        // After "--" every argument is a recording, even one that starts with "-".
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (stretch.Take(arguments, &i, &parsed.error) || clock.Take(arguments, &i, &parsed) ||
                                     TakeFormat(argument, &parsed.formats))) {
            // A Take helper may have moved i onto its value; continuing lets the loop's ++i step
            // past it.
            continue;
        } else if (!optionsEnded && argument == "--out") {
            // An empty folder is refused because an empty outputFolder means "next to each
            // recording".
            if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
                parsed.error = "--out needs a folder";
                break;
            }
            parsed.outputFolder = arguments[++i];
        } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            parsed.error = "unknown option " + argument;
            break;
        } else {
            parsed.recordings.push_back(argument);
        }
    }
    // The ms stretch is finished first so the clock check can see it; both are skipped once an
    // error exists, keeping the first message.
    if (parsed.error.empty()) stretch.Finish(&parsed);
    if (parsed.error.empty()) clock.Finish(&parsed);
    if (parsed.error.empty() && parsed.recordings.empty()) parsed.error = "no recording given";
    // Set last, so every error, including those from the Finish checks, ends as kWrong.
    if (!parsed.error.empty()) parsed.mode = KadrelArguments::Mode::kWrong;
    return parsed;
}

// Keeps only the last path component for output lines: "/rec/cam1.mkv" gives "cam1.mkv".
std::string NameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// Turns a zero-based index into a one-based prefix: index 0 of 3 gives "[1/3] ".
std::string Counter(size_t index, size_t count) {
    std::string counter = "[";
    counter += std::to_string(index + 1);
    counter += '/';
    counter += std::to_string(count);
    counter += "] ";
    return counter;
}

// create_directories also makes missing parents and reports no error for a folder that already
// exists, so true means the folder is there. The error_code overload reports failure by value,
// which is printed to out instead of thrown.
bool MakeFolder(const std::string& folder, std::ostream& out) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!error) return true;
    out << "the folder " << folder << " cannot be made: " << error.message() << "\n";
    return false;
}

}  // namespace

const char* KadrelUsage() {
    return "usage: Kadrel --to-mp4 RECORDING... [--from MS --to MS] [--out DIR]\n"
           "       Kadrel --native RECORDING... [--from MS --to MS] [--to-mp4] [--out DIR]\n"
           "       Kadrel --to-mp4 FILE... --from-clock TIME --to-clock TIME [--out DIR]\n"
           "       Kadrel --verify MANIFEST\n"
           "       Kadrel [LANGUAGE-ID] [RECORDING... [--from MS --to MS]]\n"
           "Converts recordings (and mp4, mkv or avi files) to MP4 files: the pictures are copied,\n"
           "the sound becomes AAC.\n"
           "  --to-mp4      convert without a window; exit status 0 when every recording converted,\n"
           "                1 when one or more failed, 2 for a wrong command line\n"
           "  --native      write the stretch in the recording's own format instead, byte for byte\n"
           "                (a container file by stream copy into its own kind); with --to-mp4\n"
           "                as well, both. Every export gets a manifest beside it\n"
           "                (NAME.manifest.json) with the SHA-256 of what was written and read\n"
           "  --verify MANIFEST\n"
           "                hash the files a manifest lists again: OK or what differs, file by\n"
           "                file; exit status 0 only when all match\n"
           "  --from MS --to MS\n"
           "                just that stretch, in ms from the start: from the key picture at or\n"
           "                before MS to the last picture at or before the end\n"
           "  --from-clock TIME --to-clock TIME\n"
           "                just what was recorded in that stretch of the recorders' clocks, one MP4\n"
           "                per camera (a camera's files that follow on from each other are joined),\n"
           "                named after the camera and TIME: from the key picture at or before the\n"
           "                start to the last picture at or before the end. TIME is ISO 8601, such\n"
           "                as 2025-12-10T02:10:00 (local time) or 2025-12-10T01:10:00Z or\n"
           "                2025-12-10T02:10:00+01:00. Files with nothing recorded in the stretch, or\n"
           "                no date on their clock, are named and skipped; exit status 1 when no\n"
           "                file has anything in it, or the times are wrong, and nothing is written\n"
           "  --out DIR     write the MP4 files into DIR (made when missing) instead of next to\n"
           "                each recording\n"
           "  --help        print this help and exit\n"
           "  --version     print the version and exit\n"
           "  LANGUAGE-ID   the window's language, a decimal language identifier (1031 German,\n"
           "                1033 English, 2052 Chinese)\n";
}

// Only arguments[1] decides the form, so "--help" further on is not help: the window form keeps it
// as a recording. With no arguments the result is the window mode with nothing set.
KadrelArguments ParseKadrelArguments(const std::vector<std::string>& arguments) {
    KadrelArguments parsed;
    if (arguments.size() > 1 && (arguments[1] == "--help" || arguments[1] == "-h")) {
        parsed.mode = KadrelArguments::Mode::kHelp;
        return parsed;
    }
    if (arguments.size() > 1 && (arguments[1] == kToMp4Option || arguments[1] == kNativeOption)) {
        return ParseConvert(arguments);
    }
    if (arguments.size() > 1 && arguments[1] == kVerifyOption) {
        parsed.mode = KadrelArguments::Mode::kVerify;
        // Exactly one manifest path; "--verify" alone or with two paths sets kWrong and the error
        // in one statement.
        if (arguments.size() == 3) parsed.manifest = arguments[2];
        else parsed.mode = KadrelArguments::Mode::kWrong, parsed.error = "--verify takes one manifest";
        return parsed;
    }
    // The window form reads only --from and --to; every other argument, a dash-led one included,
    // is kept as a recording.
    StretchOptions stretch;
    for (size_t i = 1; i < arguments.size() && parsed.error.empty(); ++i) {
        // Only the first argument can be a language id; a number out of range, such as "70000", or
        // any number after the first argument becomes a recording.
        std::optional<uint32_t> id = i == 1 ? ParseDecimalId(arguments[i]) : std::nullopt;
        if (id) parsed.languageId = id;
        else if (!stretch.Take(arguments, &i, &parsed.error)) parsed.recordings.push_back(arguments[i]);
    }
    if (parsed.error.empty()) stretch.Finish(&parsed);
    if (!parsed.error.empty()) parsed.mode = KadrelArguments::Mode::kWrong;
    return parsed;
}

// Expects arguments parsed without error. Non-interactive output prints a "converting" line before
// each recording; interactive output rewrites one percentage line with carriage returns.
int RunCommandLineConversions(const KadrelArguments& arguments, std::ostream& out, bool interactive) {
    // The recorded-time path is taken first because it makes the output folder only once it knows
    // something will be written.
    if (arguments.clockStretch) return RunClockExport(arguments, out, interactive);
    // A folder that cannot be made stops the run before any recording is tried.
    if (!arguments.outputFolder.empty() && !MakeFolder(arguments.outputFolder, out)) return kExitSomeFailed;
    const size_t count = arguments.recordings.size();
    size_t failed = 0;
    for (size_t i = 0; i < count; ++i) {
        const std::string& recording = arguments.recordings[i];
        const std::string prefix = Counter(i, count) + NameOf(recording);
        if (!interactive) out << prefix << ": converting\n" << std::flush;
        auto progress = [&](double fraction) {
            // int() truncates, so 0.999 shows as 99% and 100% appears only at exactly 1.0.
            if (interactive) out << "\r" << prefix << " " << int(fraction * 100) << "%" << std::flush;
        };
        const ExportJobResult result =
            RunExportJob(recording, arguments.outputFolder, arguments.stretch, arguments.formats, progress);
        // Returns to the line start so the result line writes over the percentage.
        if (interactive) out << "\r";
        if (result.status == ConvertStatus::kOk) {
            out << prefix << " -> ";
            // Written paths come in the order native, MP4, each followed by ", ", and then the
            // manifest.
            for (const std::string& path : result.written) out << path << ", ";
            out << "manifest " << result.manifestPath << "\n";
            continue;
        }
        ++failed;
        out << prefix << ": " << ConvertStatusText(result.status);
        if (!result.detail.empty()) out << " (" << result.detail << ")";
        out << "\n";
    }
    // With one of three failed this prints "2 of 3 converted"; the exit status is 0 only when none
    // failed.
    out << (count - failed) << " of " << count << " converted\n" << std::flush;
    return failed == 0 ? kExitConverted : kExitSomeFailed;
}

namespace {

// A date-time clock that starts at epochMs, formatted at position 0 in local time, so the summary
// shows the stretch as the user gave it.
std::string LocalClockText(int64_t epochMs) {
    return FormatClockIso8601(RecordedClock{ClockKind::DateTime, epochMs}, 0, ClockZone::Local);
}

// File names joined by " + ": "a.mkv" and "b.mkv" give "a.mkv + b.mkv", showing which files went
// into one MP4.
std::string NamesOf(const std::vector<std::string>& paths) {
    std::string names;
    for (const std::string& path : paths) names += (names.empty() ? "" : " + ") + NameOf(path);
    return names;
}

void ReportSkip(const std::string& path, ClockSkip reason, std::ostream& out) {
    out << NameOf(path) << ": skipped, " << ClockSkipText(reason) << "\n";
}

// One camera's MP4s: a line each. Counts what was written, failed and found empty after all.
struct ClockTally {
    // written and failed count results, one output each; skipped counts source files, so a result
    // with no pictures made from three files adds 3.
    size_t written = 0, failed = 0, skipped = 0;
};

// Expects arguments.clockStretch to be set; only its start is passed to ExportCamera. Each result
// of the camera gets its own output line.
void ExportOneCamera(const ClockExportCamera& camera, const KadrelArguments& arguments, const std::string& prefix,
                     bool interactive, std::ostream& out, ClockTally* tally) {
    if (!interactive) out << prefix << ": exporting\n" << std::flush;
    auto progress = [&](double fraction) {
        if (interactive) out << "\r" << prefix << " " << int(fraction * 100) << "%" << std::flush;
    };
    const std::vector<ClockExportResult> results =
        CClockExporter().ExportCamera(camera, arguments.clockStretch->fromEpochMs, arguments.outputFolder, progress);
    // Returns to the line start so the result lines write over the percentage.
    if (interactive) out << "\r";
    for (const ClockExportResult& exported : results) {
        const ConvertResult& result = exported.result;
        if (result.status == ConvertStatus::kOk) {
            ++tally->written;
            out << prefix << ": " << NamesOf(exported.sources) << " -> " << result.outputPath << "\n";
        } else if (result.status == ConvertStatus::kNoPictures) {
            tally->skipped += exported.sources.size();
            for (const std::string& source : exported.sources) ReportSkip(source, ClockSkip::kNothingInStretch, out);
        } else {
            // Any other status counts as one failure per result, however many sources it had.
            ++tally->failed;
            out << prefix << ": " << NamesOf(exported.sources) << ": " << ConvertStatusText(result.status);
            if (!result.detail.empty()) out << " (" << result.detail << ")";
            out << "\n";
        }
    }
}

}  // namespace

// Expects arguments.clockStretch to be set. Files the plan leaves out are reported before any
// export starts.
int RunClockExport(const KadrelArguments& arguments, std::ostream& out, bool interactive) {
    const ClockStretch& stretch = *arguments.clockStretch;
    const ClockExportPlan plan = PlanClockExport(ReadClockExportFiles(arguments.recordings), stretch);
    for (const auto& [path, reason] : plan.skipped) ReportSkip(path, reason, out);
    const std::string stretchText = LocalClockText(stretch.fromEpochMs) + " to " + LocalClockText(stretch.toEpochMs);
    // Returning before MakeFolder means an empty plan leaves not even the output folder behind.
    if (plan.cameras.empty()) {
        out << "nothing was recorded from " << stretchText << " in any of the files: nothing written\n" << std::flush;
        return kExitSomeFailed;
    }
    if (!arguments.outputFolder.empty() && !MakeFolder(arguments.outputFolder, out)) return kExitSomeFailed;
    ClockTally tally;
    for (size_t i = 0; i < plan.cameras.size(); ++i) {
        const ClockExportCamera& camera = plan.cameras[i];
        ExportOneCamera(camera, arguments, Counter(i, plan.cameras.size()) + camera.name, interactive, out, &tally);
    }
    // The skipped count adds the files the plan left out to those whose export found no pictures.
    out << tally.written << " MP4 file" << (tally.written == 1 ? "" : "s") << " written from " << stretchText << ", "
        << plan.skipped.size() + tally.skipped << " skipped, " << tally.failed << " failed\n"
        << std::flush;
    // Success needs no failure and at least one MP4, so a run in which every export found no
    // pictures ends with kExitSomeFailed.
    return tally.failed == 0 && tally.written > 0 ? kExitConverted : kExitSomeFailed;
}
