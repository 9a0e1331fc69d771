// telvane-bench-preview FILE...
// For each file, the time from asking a preview source for the picture of a moment to having it:
// the very first (the worker also opens the file), then the first at each of twelve moments spread
// over the file (each in a group of pictures not yet decoded: seek, read and decode), then the same
// moments again (answered from the cache at once), then moments a little later in the same groups
// (the key frame found again through the seek, its picture from the cache). Printed, not judged.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/preview/preview_source.h"
#include "platform/sync.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kMoments = 12;
constexpr uint32_t kAnswerWaitMs = 10'000;

double MsSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

struct Timed {
    double ms = 0;
    bool pictured = false;
};

class Bench {
public:
    explicit Bench(const std::string& path) : m_source(path, [this] { m_ready.Set(); }) {}

    Timed Ask(int64_t atMs) {
        const Clock::time_point start = Clock::now();
        if (m_source.Request(atMs)) return {MsSince(start), true};
        for (;;) {
            if (const std::optional<PreviewAnswer> answer = m_source.TakeAnswer()) {
                if (answer->askedMs == atMs) return {MsSince(start), answer->picture != nullptr};
            } else if (!m_ready.Wait(kAnswerWaitMs)) {
                return {MsSince(start), false};
            }
        }
    }

private:
    platform::Event m_ready{platform::ResetKind::Automatic, false};
    CPreviewSource m_source;
};

void PrintRow(const char* what, std::vector<Timed> times) {
    std::vector<double> ms;
    int pictured = 0;
    for (const Timed& t : times) {
        ms.push_back(t.ms);
        pictured += t.pictured ? 1 : 0;
    }
    std::sort(ms.begin(), ms.end());
    std::printf("  %-34s median %7.2f ms  max %7.2f ms  (%d of %zu with a picture)\n", what, ms[ms.size() / 2], ms.back(),
                pictured, ms.size());
}

void Measure(const std::string& path, int64_t durationMs) {
    std::printf("%s\n", path.c_str());
    Bench bench(path);
    PrintRow("first, opening the file", {bench.Ask(durationMs / 2 + 1)});
    std::vector<int64_t> moments;
    for (int i = 0; i < kMoments; ++i) moments.push_back(durationMs * i / kMoments + 500);
    std::vector<Timed> first, cached, sameGroup;
    for (int64_t atMs : moments) first.push_back(bench.Ask(atMs));
    for (int64_t atMs : moments) cached.push_back(bench.Ask(atMs));
    for (int64_t atMs : moments) sameGroup.push_back(bench.Ask(atMs + 300));
    PrintRow("first (seek, read, decode)", first);
    PrintRow("cached (the same moment)", cached);
    PrintRow("cached key frame (a later moment)", sameGroup);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s [--duration-ms N] FILE...\n", argv[0]);
        return 2;
    }
    int64_t durationMs = 60'000;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--duration-ms" && i + 1 < argc) durationMs = std::stoll(argv[++i]);
        else Measure(argument, durationMs);
    }
    return 0;
}
