/*
 * Parses the recording writer's command line into WriterOptions and computes clock-stepped frame
 * stamps. ParseWriterOptions walks argv once and hands each option to a small parser that checks
 * its format and range. Each value goes straight into options, so values from earlier options stay
 * set even when a later argument fails. Options may come in any order around the two positionals.
 * A repeated option overwrites the earlier one, except --clock-step, which appends.
 */
#include "tools/record_writer/writer_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Accepts only an unsigned decimal no greater than max, with nothing after it. The '-' check is
// needed because strtoull accepts a minus sign and wraps it, so "-1" would otherwise parse as the
// largest value.
bool ParseUnsigned(const char* text, uint64_t max, uint64_t* value) {
    if (!text || !*text || *text == '-') return false;
    // strtoull sets errno only on overflow, so a stale errno left from earlier would otherwise
    // reject a valid number.
    errno = 0;
    char* end = nullptr;
    unsigned long long parsed = std::strtoull(text, &end, 10);
    // The end test rejects trailing text such as "25x". It also rejects text with no digits,
    // because end then stays at the start of the non-empty text.
    if (errno != 0 || *end != '\0' || parsed > max) return false;
    *value = parsed;
    return true;
}

bool ParseVideo(const std::string& name, VideoTarget* video) {
    if (name == "h264") *video = VideoTarget::H264;
    else if (name == "hevc") *video = VideoTarget::Hevc;
    else return false;
    return true;
}

bool ParseAudio(const std::string& name, AudioTarget* audio) {
    if (name == "mulaw") *audio = AudioTarget::Mulaw;
    else if (name == "alaw") *audio = AudioTarget::Alaw;
    else if (name == "aac") *audio = AudioTarget::Aac;
    else if (name == "none") *audio = AudioTarget::None;
    else return false;
    return true;
}

// "AT:STEP", AT ms since the first frame, STEP signed ms.
bool ParseClockStep(const char* text, ClockStep* step) {
    if (!text) return false;
    const char* colon = std::strchr(text, ':');
    if (!colon) return false;
    uint64_t at = 0;
    if (!ParseUnsigned(std::string(text, colon).c_str(), INT64_MAX, &at)) return false;
    // A leading sign is skipped here and applied below, since ParseUnsigned rejects '-'. For
    // example, "60000:-3600000" gives atMs 60000 and stepMs -3600000, and "60000:5" and "60000:+5"
    // both give +5.
    const char* magnitude = colon[1] == '-' || colon[1] == '+' ? colon + 2 : colon + 1;
    uint64_t size = 0;
    // Capping the magnitude at INT64_MAX / 2 keeps the signed step well inside int64_t.
    if (!ParseUnsigned(magnitude, INT64_MAX / 2, &size)) return false;
    step->atMs = at;
    step->stepMs = colon[1] == '-' ? -int64_t(size) : int64_t(size);
    return true;
}

}  // namespace

// The stamp is start plus elapsed time, plus every step whose atMs has been reached, so steps add
// up whatever their order. For example, with start 10000000, steps 5000:+60000 and 20000:-3600000,
// and sinceStart 9000, the result is 10000000 + 9000 + 60000 = 10069000; the second step is not
// reached yet.
int64_t SteppedStampMs(uint64_t startMs, int64_t sinceStartMs, const std::vector<ClockStep>& steps) {
    int64_t stampMs = int64_t(startMs) + sinceStartMs;
    for (const ClockStep& step : steps) {
        // With >=, a frame exactly at atMs already carries the step. A negative sinceStartMs, as
        // with early audio, reaches no step.
        if (sinceStartMs >= int64_t(step.atMs)) stampMs += step.stepMs;
    }
    return stampMs;
}

const char* WriterUsage() {
    return "usage: telvane-record-writer [options] INPUT OUTPUT\n"
           "Writes the video (and audio) of INPUT, any file FFmpeg reads, as a recording file.\n"
           "  --video h264|hevc            video codec of the recording (default h264)\n"
           "  --audio mulaw|alaw|aac|none  audio codec (default mulaw; none when INPUT has no audio)\n"
           "  --start-ms MS                wall-clock milliseconds since 1970 of the first frame\n"
           "                               (default: now)\n"
           "  --clock-step AT:STEP         the recorder's clock is set while it records: frames\n"
           "                               from AT ms after the first on are stamped STEP ms off\n"
           "                               (-3600000: set back an hour); may be given again\n"
           "  --gop FRAMES                 key frame interval when re-encoding (default 25)\n"
           "  --aac-rate HZ                sample rate of AAC audio (default 16000)\n"
           "  --aac-channels 1|2           channels of AAC audio (default 2; cameras often write 1)\n"
           "  --g711-frame-ms MS           ms of G.711 sound per frame, 5 to 100 (default 20)\n"
           "  --reencode                   re-encode video even when INPUT already has the codec\n"
           "  --realtime                   write in real time: each frame once its time after the\n"
           "                               first has passed, straight into OUTPUT and flushed, so\n"
           "                               OUTPUT grows as a recorder's file does while it records\n"
           "  --help                       print this help and exit\n"
           "  --version                    print the version and exit\n";
}

bool ParseWriterOptions(int argc, char** argv, WriterOptions* options, std::string* error) {
    std::string positional[2];
    int positionals = 0;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // The value of an option that takes one; null when the command line ends early.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        uint64_t number = 0;
        bool ok = true;
        if (arg == "--video") {
            const char* name = value();
            ok = name && ParseVideo(name, &options->video);
        } else if (arg == "--audio") {
            const char* name = value();
            ok = name && ParseAudio(name, &options->audio);
        } else if (arg == "--start-ms") {
            // The cap of UINT64_MAX / 2 equals INT64_MAX, so SteppedStampMs can convert startMs to
            // int64_t without it turning negative.
            ok = ParseUnsigned(value(), UINT64_MAX / 2, &number);
            options->startMs = number;
            options->startGiven = true;
        } else if (arg == "--clock-step") {
            ClockStep step;
            ok = ParseClockStep(value(), &step);
            options->clockSteps.push_back(step);
        } else if (arg == "--gop") {
            // The maximum goes to ParseUnsigned and the minimum is tested after it, so for example
            // --gop 0 parses but fails the number > 0 test.
            ok = ParseUnsigned(value(), 10000, &number) && number > 0;
            options->gopFrames = int(number);
        } else if (arg == "--aac-rate") {
            ok = ParseUnsigned(value(), 96000, &number) && number >= 7350;
            options->aacSampleRate = int(number);
        } else if (arg == "--aac-channels") {
            ok = ParseUnsigned(value(), 2, &number) && number >= 1;
            options->aacChannels = int(number);
        } else if (arg == "--g711-frame-ms") {
            ok = ParseUnsigned(value(), 100, &number) && number >= 5;
            options->g711FrameMs = int(number);
        } else if (arg == "--reencode") {
            options->reencode = true;
        } else if (arg == "--realtime") {
            options->realTime = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            ok = false;
        } else if (positionals < 2) {
            positional[positionals++] = arg;
        } else {
            // A third positional is a usage error.
            ok = false;
        }
        if (!ok) {
            *error = "bad or incomplete argument: " + arg;
            return false;
        }
    }
    if (positionals != 2) {
        *error = "expected INPUT and OUTPUT";
        return false;
    }
    options->input = positional[0];
    options->output = positional[1];
    return true;
}
