/*
 * Builds a cache entry path from a command line in the constructor; Fetch copies that entry over
 * the output, and Keep stores the output under it. When the constructor leaves m_kept empty, both
 * calls do nothing. Every filesystem error lands in a local error_code, so a failing disk only
 * turns into a miss or a skipped store, never an exception.
 */
#include "tests/support/fixture_cache.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace fs = std::filesystem;

namespace fixtures {

namespace {

// Accepts only absolute paths with no '%' anywhere in them; a relative or '%'-bearing last
// argument makes the command uncacheable.
bool IsOutputFile(const std::string& argument) {
    return !argument.empty() && argument[0] == '/' && argument.find('%') == std::string::npos;
}

// Needs at least three arguments, argv[0] exactly "ffmpeg", and "-y" at any position.
bool IsFileToKeep(const std::vector<std::string>& argv) {
    return argv.size() > 2 && argv.front() == "ffmpeg" && IsOutputFile(argv.back()) &&
           std::find(argv.begin(), argv.end(), "-y") != argv.end();
}

// The arguments as one text, with an input file's bytes standing for its path, which differs
// from one test's folder to the next.
std::string KeyText(const std::vector<std::string>& argv) {
    std::string text;
    // Skips argv[0] and the output path. The 0x1f separator after each argument keeps ("a", "bc")
    // and ("ab", "c") from giving the same text.
    for (size_t i = 1; i + 1 < argv.size(); ++i) {
        std::error_code error;
        if (fs::is_regular_file(argv[i], error)) {
            std::ifstream in(argv[i], std::ios::binary);
            text += "file:" + std::string(std::istreambuf_iterator<char>(in), {});
        } else {
            text += argv[i];
        }
        text += '\x1f';
    }
    // Appending the extension gives one command writing out.mp4 and out.mkv two different keys.
    return text + fs::path(argv.back()).extension().string();
}

}  // namespace

FixtureCache::FixtureCache(const std::vector<std::string>& argv) {
    const char* folder = std::getenv("TELVANE_FIXTURE_CACHE");
    if (!folder || !*folder || !IsFileToKeep(argv)) return;
    m_output = argv.back();
    char name[32];
    // The hash is printed as at least 16 zero-padded hex digits, and the output's extension is
    // added after it.
    std::snprintf(name, sizeof name, "%016zx", std::hash<std::string>{}(KeyText(argv)));
    m_kept = (fs::path(folder) / name).string() + fs::path(m_output).extension().string();
}

bool FixtureCache::Fetch() const {
    std::error_code error;
    if (m_kept.empty() || !fs::is_regular_file(m_kept, error)) return false;
    return fs::copy_file(m_kept, m_output, fs::copy_options::overwrite_existing, error);
}

void FixtureCache::Keep() const {
    if (m_kept.empty()) return;
    std::error_code error;
    fs::create_directories(fs::path(m_kept).parent_path(), error);
    // The pid suffix gives each concurrent process its own scratch file, and rename swaps the
    // finished copy into place in one step. After a successful rename the remove below finds
    // nothing; after a failed copy or rename it deletes the leftover.
    const std::string writing = m_kept + "." + std::to_string(::getpid());
    if (fs::copy_file(m_output, writing, fs::copy_options::overwrite_existing, error)) {
        fs::rename(writing, m_kept, error);
    }
    fs::remove(writing, error);
}

}  // namespace fixtures
