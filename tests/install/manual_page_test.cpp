// Every installed program answers --help and --version without a display, and its manual page
// (the source of truth in data/man, as the build fills it in) documents every option its --help
// lists. The AppStream data the install lays out passes the validator.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "tests/support/fixtures.h"

namespace {

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The program's output for one argument, and its exit status.
std::string Answer(const std::string& program, const std::string& argument, int* status) {
    fixtures::TempDir dir;
    const std::string log = dir.File("answer.txt");
    *status = fixtures::RunProgram({TELVANE_BINARY_DIR "/bin/" + program, argument}, log);
    return ReadWholeFile(log);
}

// Every option a usage text names: a word that starts with one or two dashes and a letter.
std::set<std::string> OptionsNamed(const std::string& usage) {
    static const std::regex kOption(R"((?:^|[\s\[(|,])(--?[A-Za-z][A-Za-z0-9-]*))");
    std::set<std::string> options;
    for (auto it = std::sregex_iterator(usage.begin(), usage.end(), kOption); it != std::sregex_iterator(); ++it)
        options.insert((*it)[1]);
    return options;
}

// The page as a reader sees its words: font changes dropped, escaped dashes made plain.
std::string PageText(const std::string& troff) {
    std::string text = std::regex_replace(troff, std::regex(R"(\\f[BIRP])"), "");
    return std::regex_replace(text, std::regex(R"(\\-)"), "-");
}

bool NamesWord(const std::string& text, const std::string& word) {
    const std::regex whole("(^|[^A-Za-z0-9-])" + word + "($|[^A-Za-z0-9-])");
    return std::regex_search(text, whole);
}

class ProgramPageTest : public ::testing::TestWithParam<const char*> {
protected:
    // A program that needed a display would fail here rather than pass on the test's display.
    static void SetUpTestSuite() {
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
    }
};

TEST_P(ProgramPageTest, AnswersVersionWithTheProjectsRelease) {
    int status = -1;
    const std::string said = Answer(GetParam(), "--version", &status);
    EXPECT_EQ(status, 0) << said;
    EXPECT_EQ(said, std::string(GetParam()) + " (Telvane) " TELVANE_VERSION "\n");
}

TEST_P(ProgramPageTest, ManualPageDocumentsEveryOptionOfTheHelp) {
    int status = -1;
    const std::string usage = Answer(GetParam(), "--help", &status);
    EXPECT_EQ(status, 0) << usage;
    const std::set<std::string> options = OptionsNamed(usage);
    EXPECT_TRUE(options.count("--help") && options.count("--version")) << usage;

    const std::string page = ReadWholeFile(TELVANE_BINARY_DIR "/data/man/" + std::string(GetParam()) + ".1");
    ASSERT_FALSE(page.empty()) << "no manual page for " << GetParam();
    EXPECT_NE(page.find("\"Telvane " TELVANE_VERSION "\""), std::string::npos) << "the page names no release";
    const std::string text = PageText(page);
    for (const std::string& option : options) EXPECT_TRUE(NamesWord(text, option)) << option << " is not in the page";
}

INSTANTIATE_TEST_SUITE_P(InstalledPrograms, ProgramPageTest,
                         ::testing::Values("Quillon", "Kadrel", "telvane-play", "telvane-record-writer"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST(AppStreamData, PassesTheValidator) {
    if (std::system("command -v appstreamcli >/dev/null 2>&1") != 0) GTEST_SKIP() << "no appstreamcli";
    // Offline: the screenshot's address is the home page's, which the test does not reach.
    fixtures::TempDir dir;
    const std::string log = dir.File("validate.txt");
    const int status = fixtures::RunProgram(
        {"appstreamcli", "validate", "--no-net", TELVANE_BINARY_DIR "/data/org.telvane.telvane.metainfo.xml"}, log);
    EXPECT_EQ(status, 0) << ReadWholeFile(log);
}

}  // namespace
