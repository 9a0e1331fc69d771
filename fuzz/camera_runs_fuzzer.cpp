// The camera grouping of file names as a folder or a command line gives them: each file is a byte
// of flags (bits 0-1 its clock's kind, bits 2-3 its picture size), its clock's start (4 bytes, in
// seconds from a date in the plausible range), its duration (2 bytes, in seconds) and its path up
// to a line feed. The first byte chooses how names are matched.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/camera_runs.h"
#include "fuzz/fuzz_input.h"

namespace {

constexpr size_t kMostFiles = 64;
constexpr size_t kLongestPath = 200;
constexpr int64_t kSomeDateMs = 1'700'000'000'000;

CameraRunFile FileFrom(FuzzInput& input) {
    const uint8_t flags = input.Take<uint8_t>();
    const int64_t startMs = int64_t(input.Take<uint32_t>()) * 1000;
    CameraRunFile file;
    file.durationMs = int64_t(input.Take<uint16_t>()) * 1000;
    switch (flags & 3) {
        case 1: file.clock = {ClockKind::DateTime, kSomeDateMs + startMs}; break;
        case 2: file.clock = {ClockKind::TimeOfDay, startMs % 86'400'000}; break;
        default: break;
    }
    file.width = file.height = flags >> 2 & 3;
    file.path = input.TakeLine(kLongestPath);
    std::erase(file.path, '\0');  // no path holds one
    return file;
}

std::string FileNameOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// Every file is in exactly one run, and a run's files follow each other on the clock.
void CheckRuns(const std::vector<std::vector<int>>& runs, const std::vector<CameraRunFile>& files) {
    std::vector<int> seen(files.size(), 0);
    for (const std::vector<int>& run : runs) {
        FuzzRequire(!run.empty(), "a run has a file");
        for (size_t i = 0; i < run.size(); ++i) {
            FuzzRequire(run[i] >= 0 && size_t(run[i]) < files.size(), "a run names files given");
            ++seen[size_t(run[i])];
            if (i == 0) continue;
            const CameraRunFile &before = files[size_t(run[i - 1])], &file = files[size_t(run[i])];
            FuzzRequire(file.clock.startMs >= before.clock.startMs, "a run is in clock order");
        }
    }
    for (int count : seen) FuzzRequire(count == 1, "each file is in one run");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const RunNaming naming = input.Take<uint8_t>() & 1 ? RunNaming::SameKey : RunNaming::StampedNamesOnly;
    std::vector<CameraRunFile> files;
    while (!input.Empty() && files.size() < kMostFiles) files.push_back(FileFrom(input));
    for (const CameraRunFile& file : files) {
        const std::string name = FileNameOf(file.path);
        const std::string key = CameraNameKey(name);
        FuzzRequire(key.empty() || key.find('*') != std::string::npos, "a key marks where the stamp was");
        (void)CameraNameOf(name);
    }
    CheckRuns(GroupCameraRuns(files, naming), files);
    return 0;
}
