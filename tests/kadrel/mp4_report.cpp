/*
 * Runs ffprobe, ffmpeg and the project's own player as child processes, writes each one's output
 * to a log beside the file being checked (the path plus .probe, .packets, .decode or .play), and
 * parses that log into the values the tests compare. Probe turns ffprobe's sectioned key=value
 * output into a Report of streams and format fields. PacketTimes lists one stream's packet times,
 * DecodesCleanly decodes every stream and treats any output as an error, and PicturesPlayed reads
 * the player's summary lines. When its program fails, each of these returns an empty or default
 * result, and FilesIn only lists a folder.
 */
#include "tests/kadrel/mp4_report.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tests/support/fixtures.h"

namespace mp4_report {

namespace {

// Reads the whole file into a string; if the file cannot be opened, the result is empty.
std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// strtod reads the leading number and ignores the rest; text with no leading number, such as
// "N/A", gives 0.
double Number(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// Keys not listed here are ignored; counts and sizes are truncated to int after parsing.
void Apply(Stream& stream, const std::string& key, const std::string& value) {
    if (key == "codec_type") stream.type = value;
    else if (key == "codec_name") stream.codec = value;
    else if (key == "nb_read_packets") stream.packets = int(Number(value));
    else if (key == "duration") stream.duration = Number(value);
    else if (key == "sample_rate") stream.sampleRate = int(Number(value));
    else if (key == "width") stream.width = int(Number(value));
    else if (key == "height") stream.height = int(Number(value));
}

}  // namespace

// Returns the first stream of that type in file order, or nullptr when the file has none.
const Stream* Report::Find(const std::string& type) const {
    for (const Stream& stream : streams) {
        if (stream.type == type) return &stream;
    }
    return nullptr;
}

Report Probe(const std::string& path) {
    const std::string log = path + ".probe";
    Report report;
    // -count_packets is what fills nb_read_packets. default=nw=0 keeps the [STREAM] and [FORMAT]
    // section lines that the parser below relies on, and format tags come out as TAG:name keys.
    int status = fixtures::RunProgram({"ffprobe", "-v", "error", "-count_packets", "-show_entries",
                                       "stream=codec_type,codec_name,nb_read_packets,duration,sample_rate,width,height:"
                                       "format=duration,start_time:format_tags=creation_time,title",
                                       "-of", "default=nw=0", path},
                                      log);
    // On failure the log is echoed to stderr and the report is returned with read still false.
    if (status != 0) {
        std::cerr << ReadText(log);
        return report;
    }
    std::istringstream lines(ReadText(log));
    std::string line;
    bool inFormat = false;
    while (std::getline(lines, line)) {
        // Each [STREAM] line opens a new entry, and the key lines that follow go to that last
        // entry.
        if (line == "[STREAM]") report.streams.emplace_back();
        // Stays true from the [FORMAT] line up to [/FORMAT]. Both sections have a "duration" key,
        // so this flag decides whether a duration belongs to the file or to a stream.
        inFormat = line == "[FORMAT]" || (inFormat && line != "[/FORMAT]");
        size_t equals = line.find('=');
        // Section lines have no '=' and are skipped after updating the section state.
        if (equals == std::string::npos) continue;
        std::string key = line.substr(0, equals), value = line.substr(equals + 1);
        if (inFormat && key == "duration") report.duration = Number(value);
        else if (inFormat && key == "start_time") report.startTime = Number(value);
        else if (inFormat && key == "TAG:creation_time") report.creationTime = value;
        else if (inFormat && key == "TAG:title") report.title = value;
        else if (!inFormat && !report.streams.empty()) Apply(report.streams.back(), key, value);
    }
    report.read = true;
    return report;
}

std::vector<double> PacketTimes(const std::string& path, const std::string& streamType) {
    const std::string log = path + ".packets";
    // Any type other than "video" selects the first audio stream.
    const std::string selector = streamType == "video" ? "v:0" : "a:0";
    std::vector<double> times;
    if (fixtures::RunProgram({"ffprobe", "-v", "error", "-select_streams", selector, "-show_entries",
                              "packet=pts_time", "-of", "csv=p=0", path},
                             log) != 0) {
        return times;
    }
    std::istringstream lines(ReadText(log));
    std::string line;
    while (std::getline(lines, line)) {
        // With csv=p=0 each line is a bare time; blank lines are skipped.
        if (!line.empty()) times.push_back(Number(line));
    }
    return times;
}

bool DecodesCleanly(const std::string& path) {
    const std::string log = path + ".decode";
    // -xerror makes ffmpeg stop with a non-zero status at the first error, and the null output
    // means only decoding is done. With -v error, any text in the log counts as an error.
    int status = fixtures::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-xerror", "-i", path, "-f", "null", "-"}, log);
    std::string errors = ReadText(log);
    if (status != 0 || !errors.empty()) std::cerr << "ffmpeg on " << path << ":\n" << errors;
    return status == 0 && errors.empty();
}

int PicturesPlayed(const std::string& path) {
    const std::string log = path + ".play";
    // The player is run from the build tree; a non-zero exit gives -1.
    if (fixtures::RunProgram({TELVANE_BINARY_DIR "/bin/telvane-play", path}, log) != 0) return -1;
    std::ifstream in(log);
    std::string line;
    bool ended = false;
    int pictures = -1;
    while (std::getline(in, line)) {
        if (line == "ended_by: end_of_file") ended = true;
        // rfind with position 0 is a prefix test, and 17 is the length of "pictures_pushed: ". The
        // count is returned only if the end-of-file line was also seen; otherwise the result is
        // -1.
        if (line.rfind("pictures_pushed: ", 0) == 0) pictures = std::atoi(line.c_str() + 17);
    }
    return ended ? pictures : -1;
}

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    // Only file names are kept, sorted so that comparisons do not depend on the order the
    // directory lists them in.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace mp4_report
