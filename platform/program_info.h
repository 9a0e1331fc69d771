#pragma once
// What every installed program answers before it does anything else: its version, from the
// project's one declaration, and its usage text.

// The release, such as "1.0".
const char* ProgramVersion();

// `--help` prints usage to standard output, `--version` the program's name and the release; true
// when the argument was one of them and was answered, so the program ends with status 0. Needs no
// display or sound server.
bool AnswerInformationOption(const char* program, const char* argument, const char* usage);
