/*
 * Runs one headless playback session and measures it. Run calls Open, then Play, then
 * PlayUntilEnd. PlayUntilEnd fires the scheduled actions at their offsets from Play and waits in
 * slices of at most kPollMs for end of file, an interrupt or the time limit. The picture observers
 * set up in WatchPictures run on engine threads and share state with the control thread only
 * through atomics and three mutex-guarded vectors. For seek and step-back timings, a request noted
 * on the control thread is paired with the picture that later answers it.
 */
#include "tools/telvane_play/headless_player.h"

#include <sys/resource.h>

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/sync.h"

namespace {

// User plus system CPU time of the whole process. Run subtracts the value taken at Play so that
// only playback is counted.
double CpuSecondsSoFar() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& time) { return time.tv_sec + time.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// ru_maxrss is the peak resident size of the process, in kilobytes on Linux.
long PeakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

HeadlessPlayer::HeadlessPlayer(const PlayOptions& options, const std::atomic<bool>& interrupted)
    : m_options(options),
      m_interrupted(interrupted),
      m_target(options.windowWidth, options.windowHeight),
      m_core(std::make_unique<CPlayerCore>()) {}

HeadlessPlayer::~HeadlessPlayer() = default;

void HeadlessPlayer::Log(const char* format, ...) {
    const uint64_t playTickMs = m_playTickMs.load();
    // Before Play the tick is 0, so lines are tagged as opening rather than given a time since
    // Play.
    if (playTickMs != 0) {
        std::printf("[%7" PRId64 " ms] ", SincePlayMs());
    } else {
        std::printf("[   open   ] ");
    }
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::printf("\n");
    std::fflush(stdout);
}

int64_t HeadlessPlayer::SincePlayMs() const {
    return static_cast<int64_t>(platform::TickMs64() - m_playTickMs.load());
}

// Both observers run on engine threads: they only count and note, under no engine lock.
void HeadlessPlayer::WatchPictures() {
    m_target.SetPresentObserver([this](const platform::PresentedPicture&) {
        if (m_playTickMs.load() == 0) return;
        int64_t none = -1;
        // Only the first present after Play wins the compare-exchange from -1, so later pictures
        // leave the time to first picture unchanged.
        m_firstPictureMs.compare_exchange_strong(none, SincePlayMs());
    });
    m_core->SetPictureObserver([this](int64_t pictureMs) {
        m_picturesPushed.fetch_add(1);
        int64_t none = -1;
        m_firstPicturePositionMs.compare_exchange_strong(none, pictureMs);
        // exchange stores the new time and returns the previous one, so a picture earlier than the
        // one before it counts as backwards.
        if (pictureMs < m_lastPictureMs.exchange(pictureMs)) m_picturesBackwards.fetch_add(1);
        // exchange(0) takes the pending step-back request, so only the first picture after a Back
        // is timed, and the slot is freed for the next Back.
        if (const uint64_t askedMs = m_backAskedTickMs.exchange(0)) {
            std::lock_guard<std::mutex> lock(m_backsMutex);
            m_backToPictureMs.push_back(static_cast<int64_t>(platform::TickMs64() - askedMs));
        }
        NoteSeekLanding(pictureMs);
        // Away from normal speed no sound is written, so there is nothing to be in step with.
        if (m_speedCode.load() != 0) return;
        const int64_t heardMs = m_core->GetHeardAudioMs();
        // Negative heard positions are skipped. Each kept offset is picture minus heard, so it is
        // positive when the picture runs ahead of the sound.
        if (heardMs < 0) return;
        std::lock_guard<std::mutex> lock(m_offsetsMutex);
        m_avOffsetsMs.push_back(pictureMs - heardMs);
    });
}

// The first picture within a picture interval or two of the pending seek's target is where it
// landed; pictures still in flight from the old place are far from it.
void HeadlessPlayer::NoteSeekLanding(int64_t pictureMs) {
    constexpr int64_t kLandingToleranceMs = 80;
    int64_t targetMs = m_seekTargetMs.load();
    // For example, with a target of 10000 ms, a picture at 9950 is within 80 ms and lands the
    // seek, while one at 3000 from before the seek does not.
    if (targetMs < 0 || std::llabs(pictureMs - targetMs) > kLandingToleranceMs) return;
    // The compare-exchange lets only one picture land a seek, and it fails if Seek has since
    // replaced the target with a newer one.
    if (!m_seekTargetMs.compare_exchange_strong(targetMs, -1)) return;
    std::lock_guard<std::mutex> lock(m_seeksMutex);
    // back() is the -1 entry that Seek pushed for this seek; it is replaced by the ms from asking
    // to landing.
    m_seekToPictureMs.back() = static_cast<int64_t>(platform::TickMs64() - m_seekTakenTickMs.load());
}

void HeadlessPlayer::Seek(int64_t targetMs) {
    const uint64_t askedTickMs = platform::TickMs64();
    // The tick is taken before SeekTo, so the measured delay includes the call itself.
    const int taken = m_core->SeekTo(targetMs);
    Log("seek to %" PRId64 " ms -> %d", targetMs, taken);
    if (!taken) return;
    std::lock_guard<std::mutex> lock(m_seeksMutex);
    // A seek whose picture never lands keeps -1 in the report. The target is stored last, after
    // the entry and the tick exist.
    m_seekToPictureMs.push_back(-1);
    m_seekTakenTickMs = askedTickMs;
    m_seekTargetMs = targetMs;
}

bool HeadlessPlayer::Open(PlaybackReport& report) {
    WatchPictures();
    if (m_options.minimised) m_target.SetMinimised(true);
    const uint64_t startMs = platform::TickMs64();
    const int attached = m_core->Attach(m_target.Handle(), m_notify.Handle());
    // OpenFile is tried only after Attach succeeds; otherwise opened stays 0.
    const int opened = attached ? m_core->OpenFile(m_options.file.c_str()) : 0;
    report.openMs = static_cast<int64_t>(platform::TickMs64() - startMs);
    if (!attached) Log("the video window could not be attached");
    if (attached && !opened) {
        report.openError = m_core->GetOpenError();  // names the file
        Log("cannot open %s", report.openError.c_str());
    }
    return opened != 0;
}

int64_t HeadlessPlayer::PlayLimitMs() const {
    if (m_options.forMs >= 0) return m_options.forMs;
    const int64_t lastActionMs = m_options.actions.empty() ? 0 : m_options.actions.back().atMs;
    // For example, a 60000 ms file whose last action is at 5000 ms is given up after 4 × 60000 +
    // 5000 + 30000 = 275000 ms.
    return 4 * m_core->GetDuration() + lastActionMs + kSafetyMarginMs;
}

bool HeadlessPlayer::Perform(const PlayAction& action) {
    switch (action.kind) {
        case PlayActionKind::Pause:
            m_core->Pause();
            Log("pause");
            return true;
        case PlayActionKind::Play:
            // Code 0 means normal speed, which turns A/V offset sampling back on in the picture
            // observer.
            m_speedCode = 0;
            Log("play -> %d", m_core->Play());
            return true;
        case PlayActionKind::Step:
            m_speedCode = -1;  // stepping writes no sound; Play ends it
            m_core->StepFrame();
            Log("step");
            return true;
        case PlayActionKind::Back:
            m_speedCode = -1;
            Log("back from %d ms", m_core->GetPosition());
            // A step asked for while the last one still comes is timed with it, from the first.
            if (uint64_t none = 0; !m_backAskedTickMs.compare_exchange_strong(none, platform::TickMs64())) Log("(the step before still comes)");
            m_core->StepBack();
            return true;
        case PlayActionKind::Speed:
            // Any speed code other than 0 stops A/V offset sampling.
            m_speedCode = static_cast<int>(action.value);
            m_core->SetSpeed(static_cast<int>(action.value));
            Log("speed %" PRId64, action.value);
            return true;
        case PlayActionKind::Seek:
            Seek(action.value);
            return true;
        case PlayActionKind::Snapshot: {
            const SnapshotStamp stamp{action.clockInPicture, ClockZone::Local};
            Log("snapshot %s -> %d", action.path.c_str(), m_core->TakeSnapshot(action.path.c_str(), stamp));
            return true;
        }
        case PlayActionKind::Stop:
            Log("stop");
            // Only Stop returns false, which PlayUntilEnd turns into RunEnd::StopAction.
            return false;
    }
    return true;
}

RunEnd HeadlessPlayer::PlayUntilEnd() {
    const int64_t limitMs = PlayLimitMs();
    size_t next = 0;
    for (;;) {
        // Every action that is due runs before the checks below, in list order. Only the next
        // action is looked at, so one listed after a later-timed action waits for that action.
        while (next < m_options.actions.size() && m_options.actions[next].atMs <= SincePlayMs()) {
            if (!Perform(m_options.actions[next++])) return RunEnd::StopAction;
        }
        if (m_interrupted.load()) return RunEnd::Interrupted;
        const int64_t nowMs = SincePlayMs();
        if (nowMs >= limitMs) return m_options.forMs >= 0 ? RunEnd::TimeLimit : RunEnd::SafetyLimit;
        int64_t wakeMs = limitMs;
        if (next < m_options.actions.size()) wakeMs = std::min(wakeMs, m_options.actions[next].atMs);
        // The wait ends at the next action or the limit but never exceeds kPollMs, so the
        // interrupt flag is seen within 50 ms. For example, a next action 30 ms away gives a wait
        // of 30, and one 2 s away gives 50.
        const auto waitMs = static_cast<uint32_t>(std::clamp<int64_t>(wakeMs - nowMs, 0, kPollMs));
        if (m_notify.WaitFor(platform::kWmCommand, ID_END_OF_FILE, waitMs)) {
            Log("end of file");
            return RunEnd::EndOfFile;
        }
    }
}

PlaybackReport HeadlessPlayer::Run() {
    PlaybackReport report;
    report.file = m_options.file;
    if (!Open(report)) {
        report.end = RunEnd::NotOpened;
        return report;
    }
    Log("opened in %" PRId64 " ms, duration %" PRId64 " ms", report.openMs, m_core->GetDuration());
    const RecordedClock clock = m_core->GetRecordedClock();
    // With openOnly nothing plays, and the recorded start is the clock at position 0.
    if (m_options.openOnly) {
        report.recordedStart = FormatClockIso8601(clock, 0, ClockZone::Local);
        m_core->StopPlay();
        report.end = RunEnd::OpenOnly;
        return report;
    }

    const double cpuAtPlay = CpuSecondsSoFar();
    // Setting the tick enables the first-picture timing and gives Log its time base; it stays 0
    // until here.
    m_playTickMs = platform::TickMs64();
    Log("play -> %d", m_core->Play());
    if (m_options.speedGiven) {
        // An initial speed is applied as an action at 0, so it is logged and sets m_speedCode like
        // a scheduled one.
        Perform(PlayAction{0, PlayActionKind::Speed, m_options.speedCode, "", ""});
    }
    report.end = PlayUntilEnd();

    report.durationMs = m_core->GetDuration();
    report.finalPositionMs = m_core->GetPosition();
    report.frameRate = m_core->GetFrameRate();
    // Wall and CPU time are taken before StopPlay, so the stop is measured on its own.
    report.wallSeconds = static_cast<double>(SincePlayMs()) / 1000.0;
    report.cpuSeconds = CpuSecondsSoFar() - cpuAtPlay;
    const uint64_t stopStartMs = platform::TickMs64();
    m_core->StopPlay();
    report.stopMs = static_cast<int64_t>(platform::TickMs64() - stopStartMs);

    report.picturesPushed = m_picturesPushed.load();
    report.picturesBackwards = m_picturesBackwards.load();
    report.picturesPresented = m_target.PresentCount();
    report.firstPictureMs = m_firstPictureMs.load();
    // The recorded start is the clock at the first picture's position. If no picture came, the -1
    // is clamped to 0.
    report.recordedStart = FormatClockIso8601(clock, std::max<int64_t>(m_firstPicturePositionMs.load(), 0), ClockZone::Local);
    {
        // Copied under the same mutex the observers append under.
        std::lock_guard<std::mutex> lock(m_seeksMutex);
        report.seekToPictureMs = m_seekToPictureMs;
    }
    {
        std::lock_guard<std::mutex> lock(m_backsMutex);
        report.backToPictureMs = m_backToPictureMs;
    }
    {
        std::lock_guard<std::mutex> lock(m_offsetsMutex);
        report.avOffsetsMs = m_avOffsetsMs;
    }
    report.peakRssKb = PeakRssKb();
    return report;
}
