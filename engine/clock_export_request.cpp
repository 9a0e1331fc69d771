/*
 * Writes the converter's arguments for an export by recorded time, with each moment written in UTC
 * through FormatClockIso8601.
 */
#include "engine/clock_export_request.h"

#include "engine/recorded_clock.h"

std::string ClockArgument(int64_t epochMs) {
    // A DateTime clock at offset 0 in UTC, so the text is the moment itself with no zone shift.
    return FormatClockIso8601(RecordedClock{ClockKind::DateTime, epochMs}, 0, ClockZone::Utc);
}

// The files come after "--", so that none is taken for an option.
std::vector<std::string> ClockExportArguments(const std::vector<std::string>& files, const ClockStretch& stretch,
                                              const std::string& outFolder, const ExportFormats& formats) {
    std::vector<std::string> arguments;
    if (formats.native) arguments.push_back(kNativeOption);
    // The MP4 is also written whenever native is off, so every request asks for at least one
    // format.
    if (formats.mp4 || !formats.native) arguments.push_back(kToMp4Option);
    if (formats.burnClock) arguments.push_back(kBurnClockOption);
    arguments.insert(arguments.end(), {kFromClockOption, ClockArgument(stretch.fromEpochMs), kToClockOption,
                                       ClockArgument(stretch.toEpochMs)});
    // With no folder, --out is left out altogether and the converter writes beside each camera's
    // first file.
    if (!outFolder.empty()) {
        arguments.push_back(kOutFolderOption);
        arguments.push_back(outFolder);
    }
    arguments.push_back("--");
    arguments.insert(arguments.end(), files.begin(), files.end());
    return arguments;
}
