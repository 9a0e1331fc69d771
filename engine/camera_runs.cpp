#include "engine/camera_runs.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <numeric>
#include <optional>
#include <system_error>

namespace {

constexpr size_t kShortestStampDigits = 4;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsStampSeparator(char c) { return c == '-' || c == '_' || c == ' ' || c == '.' || c == 'T'; }

// Where a run of at least kShortestStampDigits digits begins in text; npos when none does.
size_t FirstStampStart(const std::string& text) {
    size_t runStart = std::string::npos;
    for (size_t i = 0; i <= text.size(); ++i) {
        const bool digit = i < text.size() && IsDigit(text[i]);
        if (digit && runStart == std::string::npos) runStart = i;
        if (digit) continue;
        if (runStart != std::string::npos && i - runStart >= kShortestStampDigits) return runStart;
        runStart = std::string::npos;
    }
    return std::string::npos;
}

// Where the stamp starting at start ends: past its last digit among digits and separators.
size_t StampEnd(const std::string& text, size_t start) {
    size_t end = start;
    for (size_t i = start; i < text.size() && (IsDigit(text[i]) || IsStampSeparator(text[i])); ++i)
        if (IsDigit(text[i])) end = i + 1;
    return end;
}

std::string StemOf(const std::string& fileName) {
    const size_t dot = fileName.rfind('.');
    return dot > 0 && dot != std::string::npos ? fileName.substr(0, dot) : fileName;
}

std::string Trimmed(std::string text) {
    while (!text.empty() && IsStampSeparator(text.back()) && text.back() != 'T') text.pop_back();
    size_t first = 0;
    while (first < text.size() && IsStampSeparator(text[first]) && text[first] != 'T') ++first;
    return text.substr(first);
}

// What of a file says which camera it may belong to, worked out once per file.
struct CameraSign {
    std::string folder;
    std::string nameKey;
    int width;
    int height;
    ClockKind clockKind;

    bool operator==(const CameraSign&) const = default;
};

CameraSign SignOf(const CameraRunFile& file) {
    // An empty path has no absolute form, nor has any path once the current folder is gone: such
    // a path is compared as it is, rather than throwing.
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(file.path, error);
    if (error) path = file.path;
    path = path.lexically_normal();
    return {path.parent_path().string(), CameraNameKey(path.filename().string()), file.width, file.height,
            file.clock.kind};
}

}  // namespace

std::string CameraNameKey(const std::string& fileName) {
    const std::string stem = StemOf(fileName);
    const size_t start = FirstStampStart(stem);
    if (start == std::string::npos) return {};
    return stem.substr(0, start) + '*' + stem.substr(StampEnd(stem, start)) + fileName.substr(stem.size());
}

std::string CameraNameOf(const std::string& fileName) {
    const std::string stem = StemOf(fileName);
    const size_t start = FirstStampStart(stem);
    if (start == std::string::npos) return stem;
    const std::string before = Trimmed(stem.substr(0, start)), after = Trimmed(stem.substr(StampEnd(stem, start)));
    if (before.empty() || after.empty()) return before + after;
    return before + '_' + after;
}

std::vector<std::vector<int>> GroupCameraRuns(const std::vector<CameraRunFile>& files, RunNaming naming) {
    std::vector<int> byClock(files.size());
    std::iota(byClock.begin(), byClock.end(), 0);
    std::stable_sort(byClock.begin(), byClock.end(), [&](int a, int b) {
        return files[static_cast<size_t>(a)].clock.startMs < files[static_cast<size_t>(b)].clock.startMs;
    });
    std::vector<CameraSign> signs;
    for (const CameraRunFile& file : files) signs.push_back(SignOf(file));
    const auto mayBeOneCamera = [&](int a, int b) {
        const CameraSign& sign = signs[static_cast<size_t>(a)];
        return sign == signs[static_cast<size_t>(b)] && (naming == RunNaming::SameKey || !sign.nameKey.empty());
    };
    std::vector<std::vector<int>> runs;
    for (const int index : byClock) {
        const CameraRunFile& file = files[static_cast<size_t>(index)];
        std::optional<size_t> best;
        int64_t bestEnd = INT64_MIN;
        for (size_t r = 0; file.clock.IsKnown() && r < runs.size(); ++r) {
            const CameraRunFile& last = files[static_cast<size_t>(runs[r].back())];
            // The clock at the end: a file whose clock was set back ends that much earlier on it.
            const int64_t lastEnd = last.clock.AtMs(last.durationMs);
            if (!last.clock.IsKnown() || !mayBeOneCamera(runs[r].back(), index)) continue;
            if (lastEnd - kFollowOnSlackMs > file.clock.startMs || lastEnd <= bestEnd) continue;
            best = r;
            bestEnd = lastEnd;
        }
        if (best) runs[*best].push_back(index);
        else runs.push_back({index});
    }
    std::stable_sort(runs.begin(), runs.end(), [](const std::vector<int>& a, const std::vector<int>& b) {
        return *std::min_element(a.begin(), a.end()) < *std::min_element(b.begin(), b.end());
    });
    return runs;
}
