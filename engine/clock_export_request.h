#pragma once
// An export by recorded time as the converter's command line says it: the player writes it, the
// converter reads it, so both take the option names and the form of the times from here.
//   [--native] [--to-mp4] [--burn-clock] --from-clock TIME --to-clock TIME [--out DIR] -- FILE...
// TIME is ISO 8601 (ParseClockMoment); the player writes it in UTC, to the millisecond.
// Pure functions of their inputs: any thread.

#include <cstdint>
#include <string>
#include <vector>

inline constexpr char kToMp4Option[] = "--to-mp4";
inline constexpr char kNativeOption[] = "--native";
inline constexpr char kBurnClockOption[] = "--burn-clock";
inline constexpr char kFromClockOption[] = "--from-clock";
inline constexpr char kToClockOption[] = "--to-clock";
inline constexpr char kOutFolderOption[] = "--out";

// A stretch of the recorders' clocks, in ms since 1970.
struct ClockStretch {
    int64_t fromEpochMs = 0;
    int64_t toEpochMs = 0;

    bool IsValid() const { return toEpochMs > fromEpochMs; }
};

// What an export writes: the source's own format, an MP4, or both; the MP4 re-encoded with each
// picture's recorded time in it when burnClock is set (a viewing copy).
struct ExportFormats {
    bool native = false;
    bool mp4 = true;
    bool burnClock = false;
};

// "2025-12-10T02:10:00.000Z".
std::string ClockArgument(int64_t epochMs);

// The converter's arguments (after its own path) that export the stretch from files, each camera's
// run of them to one MP4 (and, as formats asks, natively), into outFolder (empty: beside each
// camera's first file).
std::vector<std::string> ClockExportArguments(const std::vector<std::string>& files, const ClockStretch& stretch,
                                              const std::string& outFolder = {}, const ExportFormats& formats = {});
