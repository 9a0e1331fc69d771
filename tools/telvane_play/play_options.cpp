/*
 * Turns the program's arguments into PlayOptions. ParsePlayOptions walks the list once: it sets
 * flags for bare options, hands each valued option and the word after it to ParseValuedOption, and
 * takes the first word that is not an option as the file. Valued options check their text through
 * ParseInteger, ParseSpeedCode, ParseWindowSize or ParseAction. Every refusal goes through Refuse,
 * so the caller gets false with one message in `error`, and a failed parse can leave the struct
 * partly filled. Actions are sorted by time only after all arguments are read.
 */
#include "tools/telvane_play/play_options.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "engine/playback_speed.h"

namespace {

// Leaves the reason in `error`; always false, so that a refusal is one return statement.
bool Refuse(std::string* error, const std::string& reason) {
    *error = reason;
    return false;
}

constexpr int kMaxWindowSide = 8192;  // pixels; beyond any screen the player is shown on
// The highest code of the buttons' speeds. Values from 0 to this are taken as codes, and anything
// else must be a review factor.
constexpr int kMaxSpeedCode = 4;

// Accepts only a whole decimal text with an optional leading minus. from_chars stops at the first
// character it cannot use, so "12ms" leaves `stop` short of `end` and is refused, as are "+5", a
// leading space and values outside int64.
std::optional<int64_t> ParseInteger(const std::string& text) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, problem] = std::from_chars(text.data(), end, value);
    if (text.empty() || problem != std::errc() || stop != end) return std::nullopt;
    return value;
}

// A code of the buttons' speeds (0 to 4), or a review factor: 8, 16, 32, 64, or -8 to -64 backwards.
std::optional<int> ParseSpeedCode(const std::string& text) {
    constexpr int kFirstReviewFactor = 8;
    const std::optional<int64_t> value = ParseInteger(text);
    if (!value) return std::nullopt;
    // Codes are checked first, so 4 means the x4 speed and is never read as a factor. Values 5 to
    // 7 and -1 to -7 fail the review check below and are refused.
    if (*value >= 0 && *value <= kMaxSpeedCode) return static_cast<int>(*value);
    // The INT32_MAX bound keeps the cast to int from wrapping. Whether a value such as 12 is one
    // of the review factors is decided by PlaybackSpeedCodeOfFactor, and a negative code from it
    // is a refusal.
    const bool review = std::llabs(*value) >= kFirstReviewFactor && std::llabs(*value) <= INT32_MAX;
    const int code = review ? PlaybackSpeedCodeOfFactor(static_cast<int>(*value)) : -1;
    if (code < 0) return std::nullopt;
    return code;
}

// "pause", "play", "step", "back", "stop", "speed=N", "seek=MS", "snapshot=PATH" or
// "clock-snapshot=PATH".
bool ParseActionBody(const std::string& body, PlayAction* action, std::string* error) {
    // Actions with no argument must match the whole body exactly. So "pause=1" is not a pause: it
    // falls through to the name=argument forms and ends as an unknown action.
    static const struct {
        const char* name;
        PlayActionKind kind;
    } kBare[] = {{"pause", PlayActionKind::Pause},
                 {"play", PlayActionKind::Play},
                 {"step", PlayActionKind::Step},
                 {"back", PlayActionKind::Back},
                 {"stop", PlayActionKind::Stop}};
    for (const auto& bare : kBare) {
        if (body == bare.name) {
            action->kind = bare.kind;
            return true;
        }
    }
    // With no '=', the name is the whole body and the argument is empty, so a bare "speed" reaches
    // ParseSpeedCode with "" and is refused there. Only the first '=' splits, so
    // "snapshot=a=b.jpg" keeps "a=b.jpg" as the path.
    const size_t equals = body.find('=');
    const std::string name = body.substr(0, equals);
    const std::string argument = equals == std::string::npos ? "" : body.substr(equals + 1);
    if (name == "speed") {
        const std::optional<int> code = ParseSpeedCode(argument);
        if (!code) return Refuse(error, "speed wants a code from 0 to 4 or a factor of 8 to 64 (negative backwards): " + body);
        action->kind = PlayActionKind::Speed;
        action->value = *code;
        return true;
    }
    if (name == "seek") {
        // Negative targets are let through: the session is expected to refuse them.
        const std::optional<int64_t> target = ParseInteger(argument);
        if (!target) return Refuse(error, "seek wants a time in ms: " + body);
        action->kind = PlayActionKind::Seek;
        action->value = *target;
        return true;
    }
    if (name == "snapshot" || name == "clock-snapshot") {
        // Both forms need a non-empty path and are both the Snapshot kind. clock-snapshot differs
        // only in clockInPicture.
        if (argument.empty()) return Refuse(error, name + " wants a file path: " + body);
        action->kind = PlayActionKind::Snapshot;
        action->path = argument;
        action->clockInPicture = name == "clock-snapshot";
        return true;
    }
    return Refuse(error, "unknown action: " + body);
}

// Splits at the first colon, so "2000:snapshot=C:/x.jpg" gives time 2000 and the body
// "snapshot=C:/x.jpg". The time must be a non-negative integer, and `text` is kept before the body
// is parsed.
bool ParseAction(const std::string& text, PlayAction* action, std::string* error) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos) return Refuse(error, "--at wants MS:ACTION, got " + text);
    const std::optional<int64_t> atMs = ParseInteger(text.substr(0, colon));
    if (!atMs || *atMs < 0) return Refuse(error, "--at wants a time in ms before the colon: " + text);
    action->atMs = *atMs;
    action->text = text.substr(colon + 1);
    return ParseActionBody(action->text, action, error);
}

// Splits at the first lowercase 'x', so "640x360" gives 640 by 360. "640X360" is refused, and so
// is "640x360x2" because "360x2" is not an integer. Both sides must lie in 1 to kMaxWindowSide,
// which also keeps the casts to int exact. It leaves no message; the caller supplies one.
bool ParseWindowSize(const std::string& text, PlayOptions* options) {
    const size_t cross = text.find('x');
    if (cross == std::string::npos) return false;
    const std::optional<int64_t> width = ParseInteger(text.substr(0, cross));
    const std::optional<int64_t> height = ParseInteger(text.substr(cross + 1));
    if (!width || !height || *width < 1 || *height < 1 || *width > kMaxWindowSide ||
        *height > kMaxWindowSide) {
        return false;
    }
    options->windowWidth = static_cast<int>(*width);
    options->windowHeight = static_cast<int>(*height);
    return true;
}

// Handles an option that takes a value; false with a message when the value is bad.
bool ParseValuedOption(const std::string& option, const std::string& value, PlayOptions* options,
                       std::string* error) {
    // --at may be repeated, and each one appends an action. --speed, --for, --region and --window
    // overwrite any value given earlier.
    if (option == "--at") {
        PlayAction action;
        if (!ParseAction(value, &action, error)) return false;
        options->actions.push_back(action);
        return true;
    }
    if (option == "--speed") {
        const std::optional<int> code = ParseSpeedCode(value);
        if (!code) return Refuse(error, "--speed wants a code from 0 to 4 or a factor of 8 to 64 (negative backwards)");
        options->speedCode = *code;
        options->speedGiven = true;
        return true;
    }
    if (option == "--for") {
        const std::optional<int64_t> forMs = ParseInteger(value);
        // --for 0 is accepted. The default of -1 cannot be given here, since negative values are
        // refused.
        if (!forMs || *forMs < 0) return Refuse(error, "--for wants a time in ms");
        options->forMs = *forMs;
        return true;
    }
    if (option == "--region") {
        if (!ParsePictureRegion(value, &options->region)) return Refuse(error, "--region wants X,Y,W,H");
        // Refuses a zero or negative width or height even when ParsePictureRegion accepted the
        // text.
        if (options->region.width <= 0 || options->region.height <= 0) return Refuse(error, "--region is empty");
        // --region also sets `activity`, so --region alone asks for the region listing. main
        // checks regionGiven before activity, so the region listing wins.
        options->regionGiven = options->activity = true;
        return true;
    }
    if (option == "--window") {
        if (!ParseWindowSize(value, options)) return Refuse(error, "--window wants WIDTHxHEIGHT");
        return true;
    }
    // Reached only if TakesValue names an option that is not handled above.
    return Refuse(error, "unknown option: " + option);
}

// Must name the same options that ParseValuedOption handles. An option missing here would be
// refused at the "--" check as unknown, and its value would never be read.
bool TakesValue(const std::string& option) {
    return option == "--at" || option == "--speed" || option == "--for" || option == "--window" || option == "--region";
}

}  // namespace

// --help returns true at once, so the words after it are not checked. "--help --bogus" gives help,
// while "--bogus --help" is refused. A word with one dash, such as "-v", is not an option here and
// is taken as the file.
bool ParsePlayOptions(const std::vector<std::string>& args, PlayOptions* options, std::string* error) {
    *options = PlayOptions{};
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            options->help = true;
            return true;
        }
        if (arg == "--open-only") {
            options->openOnly = true;
        } else if (arg == "--activity") {
            options->activity = true;
        } else if (arg == "--minimised") {
            options->minimised = true;
        } else if (TakesValue(arg)) {
            if (i + 1 == args.size()) return Refuse(error, arg + " wants a value");
            // The ++i consumes the value, so in "--at --for" the text "--for" is taken as the
            // value of --at rather than as the next option.
            if (!ParseValuedOption(arg, args[++i], options, error)) return false;
        } else if (arg.starts_with("--")) {
            return Refuse(error, "unknown option: " + arg);
        } else if (options->file.empty()) {
            options->file = arg;
        } else {
            return Refuse(error, "one file at a time: " + arg);
        }
    }
    // The file check comes after the loop, so options may come before or after the file.
    if (options->file.empty()) return Refuse(error, "no file given");
    // Sorting by time lets --at options be given in any order. For example, 3000:play given before
    // 2000:pause still runs after it.
    std::stable_sort(options->actions.begin(), options->actions.end(),
                     [](const PlayAction& a, const PlayAction& b) { return a.atMs < b.atMs; });
    return true;
}

// Returns a string literal, so the pointer stays valid for the whole run. main prints it for help
// and after a parse error.
const char* PlayUsage() {
    return "usage: telvane-play [options] FILE\n"
           "Plays FILE headless (pictures to an off-screen window, sound to the sound server)\n"
           "until its end, then prints what happened.\n"
           "  --for MS            stop MS ms after Play instead of at the end of the file\n"
           "  --speed CODE        speed right after Play: 0 normal, 1 x0.25, 2 x0.5, 3 x2, 4 x4,\n"
           "                      or a review factor 8, 16, 32, 64 (key frames only; -8 to -64 backwards)\n"
           "  --at MS:ACTION      at MS ms after Play: pause, play, step, back (a picture back),\n"
           "                      stop, speed=CODE,\n"
           "                      seek=MS, snapshot=PATH or clock-snapshot=PATH (the recorded\n"
           "                      time drawn into the picture's lower-left corner) (repeatable)\n"
           "  --window WxH        size of the off-screen video window (default 640x360)\n"
           "  --open-only         open the file, report how long that took, and close it\n"
           "  --minimised         play with the video window minimised (no picture is shown)\n"
           "  --activity          do not play: list the stretches with movement (from the frame\n"
           "                      sizes, nothing decoded), the gaps and the damaged stretches\n"
           "  --region X,Y,W,H    with --activity: list the stretches with movement inside that\n"
           "                      rectangle of the picture (in its pixels) instead, decoding the\n"
           "                      stretches the frame sizes point at; progress on standard error\n"
           "  --help              print this help and exit\n"
           "  --version           print the version and exit\n"
           "example: telvane-play --at 2000:pause --at 3000:play --at 4000:snapshot=/tmp/x.jpg clip.mp4\n";
}
