#pragma once
// The files ffmpeg makes for the tests, kept for every later test that asks for the same one.
// The same clip is made by many cases of a suite, by each of its processes, and by each build's
// run of the suites; ffmpeg's encoding was a large part of the test command's processor time.
//
// Only where TELVANE_FIXTURE_CACHE names a folder (the test command sets it, and empties the
// folder at its start so that another ffmpeg never serves an old file), and only for an ffmpeg
// command that overwrites (-y) one file named last. A file is known by the command's arguments
// with each input file's bytes in place of its path, and the output's extension. A hit is a copy:
// a test may change its file without touching the kept one. Processes that make the same file at
// once each write their own and rename it into place.

#include <string>
#include <vector>

namespace fixtures {

class FixtureCache {
public:
    explicit FixtureCache(const std::vector<std::string>& argv);

    // Copies the kept file to the command's output; false when there is none (or no cache).
    bool Fetch() const;
    // Keeps the output the command made.
    void Keep() const;

private:
    std::string m_output;
    std::string m_kept;  // empty when the command is not one to keep
};

}  // namespace fixtures
