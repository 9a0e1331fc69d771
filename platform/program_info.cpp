/*
 * Answers `--help`, `-h` and `--version` by printing to standard output, and returns false for any
 * other argument so the caller handles it.
 */
#include "platform/program_info.h"

#include <cstdio>
#include <cstring>

// Set by the build from the project's version.
const char* ProgramVersion() { return TELVANE_VERSION; }

bool AnswerInformationOption(const char* program, const char* argument, const char* usage) {
    if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
        std::fputs(usage, stdout);
        return true;
    }
    // Only the long form is matched here; no short alias exists for the version.
    if (std::strcmp(argument, "--version") == 0) {
        std::printf("%s (Telvane) %s\n", program, ProgramVersion());
        return true;
    }
    return false;
}
