// An install into a temporary prefix: the programs, data, desktop entry, file type and icons it
// lays out, and the installed player started from another folder under the test display, which
// works in its data folder and stores a language choice in the user's configuration folder and
// nowhere under the prefix.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "language/language_store.h"
#include "tests/support/fixtures.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kRecordingType = "video/x-telvane-recording";
constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// Blocks the calling thread for the given number of milliseconds; used for the fixed waits where
// nothing observable signals readiness.
void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool HaveCommand(const std::string& name) {
    // True when the shell's command -v finds the name, output discarded; a missing tool makes the
    // dependent tests skip rather than fail.
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The command's standard output and error; *status receives its exit status.
std::string RunCommand(const std::string& command, int* status = nullptr) {
    std::string output;
    // Error output is merged into the pipe, so callers that compare output also see any message
    // the command printed to stderr.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return output;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    const int result = ::pclose(pipe);
    // A command ended by a signal gives -1; when popen itself fails the status is left untouched
    // and the output is empty.
    if (status) *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return output;
}

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

template <typename Done>
bool PollUntil(int timeoutMs, Done done) {
    // The condition is checked before the timeout, so a 5000 ms limit means 51 checks spaced 100
    // ms apart, the last one at the limit itself.
    for (int waited = 0;; waited += 100) {
        if (done()) return true;
        if (waited >= timeoutMs) return false;
        SleepMs(100);
    }
}

std::string ReadWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteWholeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Every file under the folder with its size and time of change, to tell that nothing was written.
std::map<std::string, std::string> Listing(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::ostringstream state;
        if (entry.is_regular_file()) state << entry.file_size() << " ";
        // Directories get only their time of change, regular files their size before it, so a
        // rewrite of the same size still shows through the time.
        state << entry.last_write_time().time_since_epoch().count();
        // Keys are paths relative to the folder, so two listings of the same folder compare entry
        // by entry.
        files[fs::relative(entry.path(), folder).string()] = state.str();
    }
    return files;
}

// The value of a key of a desktop entry's main group.
std::string DesktopValue(const std::string& entry, const std::string& key) {
    std::istringstream lines(entry);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return {};
}

class InstallTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // mkdtemp fills in the trailing X's in place, so the pattern array then holds the real
        // folder name.
        char pattern[] = "/tmp/telvane-install-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        // Resolved to its canonical form so paths built from it compare equal to the resolved
        // links read from /proc.
        s_root = new fs::path(fs::canonical(pattern));
        // The install runs once for the whole suite, into the prefix under the temporary root; its
        // output and status are kept for the tests' SetUp.
        s_installOutput = new std::string(RunCommand(std::string("'") + TELVANE_CMAKE + "' --install '" +
                                                     TELVANE_BINARY_DIR + "' --prefix '" + Prefix().string() + "'",
                                                     &s_installStatus));
    }
    static void TearDownTestSuite() {
        if (s_root) fs::remove_all(*s_root);
        delete s_root;
        delete s_installOutput;
        s_root = nullptr;
        s_installOutput = nullptr;
    }
    // Every test first requires that the install succeeded, and shows the install's output when it
    // did not.
    void SetUp() override { ASSERT_EQ(s_installStatus, 0) << *s_installOutput; }

    static fs::path Root() { return *s_root; }
    static fs::path Prefix() { return *s_root / "prefix"; }
    static fs::path Share() { return Prefix() / "share"; }

private:
    static inline fs::path* s_root = nullptr;
    static inline std::string* s_installOutput = nullptr;
    // Stays -1 until the suite's install has run.
    static inline int s_installStatus = -1;
};

TEST_F(InstallTest, ProgramsGoToBinAndTheirDataToShare) {
    std::vector<std::string> expected = {
        "bin/Quillon", "bin/telvane-play", "bin/telvane-record-writer",
        "share/telvane/langconfig/0409.ini", "share/telvane/langconfig/currentcfg.ini",
        "share/telvane/pictures/background.png", "share/telvane/images/play.png",
        "share/applications/telvane.desktop", "share/mime/packages/telvane.xml",
    };
#ifdef TELVANE_HAVE_CONVERTER
    expected.push_back("bin/Kadrel");
#endif
    for (const std::string& path : expected) EXPECT_TRUE(fs::is_regular_file(Prefix() / path)) << path;
    for (const char* program : {"Quillon", "telvane-play"}) {
        // Only the owner's execute bit is checked.
        EXPECT_NE(fs::status(Prefix() / "bin" / program).permissions() & fs::perms::owner_exec, fs::perms::none)
            << program;
    }
}

TEST_F(InstallTest, TheIconComesInEveryStandardSize) {
    for (int size : kIconSizes) {
        const std::string dir = std::to_string(size) + "x" + std::to_string(size);
        // A missing or unreadable file loads as a null image, whose size then differs from the
        // expected one.
        const QImage icon(QString::fromStdString((Share() / "icons/hicolor" / dir / "apps/telvane.png").string()));
        EXPECT_EQ(icon.size(), QSize(size, size)) << dir;
    }
}

TEST_F(InstallTest, DesktopEntryIsValidAndStartsTheInstalledPlayerWithItsTypes) {
    const fs::path entryPath = Share() / "applications/telvane.desktop";
    const std::string entry = ReadWholeFile(entryPath);
    const std::string exec = DesktopValue(entry, "Exec");
    EXPECT_EQ(exec, "Quillon %F");
    // The program is the Exec value up to its first space, "Quillon" here, and must exist in the
    // prefix's bin folder.
    EXPECT_TRUE(fs::is_regular_file(Prefix() / "bin" / exec.substr(0, exec.find(' '))));
    EXPECT_EQ(DesktopValue(entry, "Icon"), "telvane");
    const std::string types = DesktopValue(entry, "MimeType");
    for (const std::string& type : {std::string(kRecordingType), std::string("video/x-msvideo"),
                                    std::string("video/mp4"), std::string("video/x-matroska")})
        EXPECT_NE(types.find(type + ";"), std::string::npos) << type;

    // The skip comes after the field checks, so those still count without the validator.
    if (!HaveCommand("desktop-file-validate")) GTEST_SKIP() << "no desktop-file-validate";
    int status = -1;
    const std::string said = RunCommand("desktop-file-validate '" + entryPath.string() + "'", &status);
    EXPECT_EQ(status, 0) << said;
    // The validator must print nothing at all, warnings included.
    EXPECT_EQ(said, "");
}

// A recording's header followed by one frame, as the recorders write it.
std::string RecordingBytes() {
    fixtures::RawFrame frame;
    frame.payload = {0, 0, 0, 1, 0x65, 0x88};
    const std::vector<uint8_t> bytes = fixtures::EncodeRecording(fixtures::VideoOnlyHeader(), {frame});
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(InstallTest, ARecordingIsKnownByItsMagicNumberWhateverItsName) {
    if (!HaveCommand("update-mime-database") || !HaveCommand("xdg-mime"))
        GTEST_SKIP() << "no update-mime-database or xdg-mime";
    // The install brought the prefix's database up to date; the system's types stay visible.
    ASSERT_TRUE(fs::is_regular_file(Share() / "mime/mime.cache"));
    // The user data folder is the prefix's share, so its mime database and desktop entry are
    // found; the current desktop is emptied so the lookup does not depend on the running session.
    const std::string environment =
        "XDG_DATA_HOME='" + Share().string() + "' XDG_DATA_DIRS=/usr/share XDG_CURRENT_DESKTOP= ";

    std::string recording = RecordingBytes();
    std::string notARecording = recording;
    // Flipping the low bit of the first byte keeps the length and the rest of the bytes but breaks
    // the header's first byte.
    notARecording[0] ^= 0x01;
    struct Case {
        const char* name;
        const std::string* bytes;
        bool isRecording;
    };
    // Names with no extension, an upper-case extension or an unrelated one show that the type
    // comes from the content alone.
    const Case cases[] = {
        {"camera.bin", &recording, true},
        {"camera", &recording, true},
        {"CAMERA.REC", &recording, true},
        {"other.bin", &notARecording, false},
    };
    for (const Case& c : cases) {
        const fs::path file = Root() / c.name;
        WriteWholeFile(file, *c.bytes);
        // The trailing newline of xdg-mime's answer is trimmed before comparison; any error text
        // would make the type differ.
        const std::string type = Trimmed(RunCommand(environment + "xdg-mime query filetype '" + file.string() + "'"));
        EXPECT_EQ(type == kRecordingType, c.isRecording) << c.name << ": " << type;
    }
    // The default application for the recording type must be the installed desktop entry.
    EXPECT_EQ(Trimmed(RunCommand(environment + "xdg-mime query default " + kRecordingType)), "telvane.desktop");
}

// Runs the installed player from another folder, with the user's configuration in a folder of
// the test's, and drives it under the test display.
class InstalledPlayerTest : public InstallTest {
protected:
    void SetUp() override {
        InstallTest::SetUp();
        const char* display = std::getenv("DISPLAY");
        // A skip in SetUp leaves the test body unrun.
        if (!display || !*display) GTEST_SKIP() << "no DISPLAY";
        if (!HaveCommand("xdotool")) GTEST_SKIP() << "no xdotool";
        // Restarted players are started detached; as their subreaper this process reaps them.
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        fs::create_directories(Elsewhere());
    }
    void TearDown() override {
        // Every running installed player is killed, found by its executable, along with the first
        // started one if still recorded.
        for (pid_t pid : InstalledPlayers()) ::kill(pid, SIGKILL);
        if (m_pid > 0) ::kill(m_pid, SIGKILL);
        // Each call reaps at most one exited child; waitpid fails once no children remain, which
        // ends the wait, or it gives up after 5 s.
        PollUntil(5000, [] { return ::waitpid(-1, nullptr, WNOHANG) < 0; });
    }

    fs::path Elsewhere() const { return Root() / "elsewhere"; }
    fs::path ConfigHome() const { return Root() / "config"; }
    fs::path DataFolder() const { return Share() / "telvane"; }
    std::string Log() const { return ReadWholeFile(Root() / "player.log"); }

    pid_t Start() {
        const std::string program = (Prefix() / "bin/Quillon").string();
        const std::string configHome = ConfigHome().string();
        const std::string elsewhere = Elsewhere().string();
        const std::string log = (Root() / "player.log").string();
        const std::string suppressions = std::string("suppressions=") + TELVANE_SOURCE_DIR + "/tests/app/lsan.supp";
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Exit status 126 marks a failed change of folder or log redirection, 127 a failed
            // exec, so Log() and the status tell them apart from the player's own exits.
            if (::chdir(elsewhere.c_str()) != 0) ::_exit(126);
            // The log is opened for appending, so output from a restarted player, which inherits
            // these descriptors, follows the first one's.
            if (!std::freopen(log.c_str(), "a", stderr)) ::_exit(126);
            ::dup2(STDERR_FILENO, STDOUT_FILENO);
            ::setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
            ::setenv("LANGUAGE", "en_US", 1);
            ::setenv("LANG", "C.UTF-8", 1);
            ::unsetenv("LC_ALL");
            ::setenv("QT_QPA_PLATFORM", "xcb", 1);
            ::unsetenv("TELVANE_WINDOW_RECT");
            ::setenv("LSAN_OPTIONS", suppressions.c_str(), 1);
            ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return pid;
    }

    // The installed players running, the ones a language switch started included.
    std::vector<pid_t> InstalledPlayers() const {
        std::vector<pid_t> players;
        const fs::path program = fs::weakly_canonical(Prefix() / "bin/Quillon");
        for (const auto& entry : fs::directory_iterator("/proc")) {
            // Names in /proc that are not numbers give 0 and are skipped; processes that vanish or
            // whose link cannot be read give an empty path and do not match.
            const pid_t pid = static_cast<pid_t>(std::atoi(entry.path().filename().c_str()));
            std::error_code error;
            // The exe link holds the resolved path, hence the comparison against the weakly
            // canonical program path.
            if (pid > 0 && fs::read_symlink(entry.path() / "exe", error) == program) players.push_back(pid);
        }
        return players;
    }

    unsigned long WaitForWindow(pid_t pid, const std::string& name, int timeoutMs = 20000) const {
        unsigned long window = 0;
        PollUntil(timeoutMs, [&] {
            // xdotool lists matching window ids one per line; strtoul takes the first, and empty
            // output gives 0, so polling continues until a window matches both pid and name.
            window = std::strtoul(RunCommand("xdotool search --all --onlyvisible --pid " + std::to_string(pid) +
                                             " --name '" + name + "' 2>/dev/null")
                                      .c_str(),
                                  nullptr, 10);
            return window != 0;
        });
        return window;
    }

    static unsigned long FocusedWindow() {
        return std::strtoul(RunCommand("xdotool getwindowfocus 2>/dev/null").c_str(), nullptr, 10);
    }
    // A window just shown activates itself a moment later, which can undo a focus given before:
    // the focus is given again until the window keeps it.
    static bool Focus(unsigned long window) {
        return PollUntil(10000, [&] {
            // Checked before each new focus request, so a window that already holds the focus
            // returns at once.
            if (FocusedWindow() == window) return true;
            RunCommand("xdotool windowfocus " + std::to_string(window));
            return false;
        });
    }
    static size_t VisibleWindowCount(pid_t pid) {
        const std::string found = RunCommand("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null");
        // One line per window, so the newline count is the number of visible windows of the
        // process.
        return static_cast<size_t>(std::count(found.begin(), found.end(), '\n'));
    }
    size_t WindowCount(pid_t pid, const std::string& name) const {
        const std::string found = RunCommand("xdotool search --all --onlyvisible --pid " + std::to_string(pid) +
                                             " --name '" + name + "' 2>/dev/null");
        return static_cast<size_t>(std::count(found.begin(), found.end(), '\n'));
    }

    // Where the caption of the window is, clear of its icon, title and buttons.
    std::pair<int, int> CaptionPoint(unsigned long window) const {
        std::istringstream shell(RunCommand("xdotool getwindowgeometry --shell " + std::to_string(window)));
        std::map<std::string, int> values;
        for (std::string line; std::getline(shell, line);) {
            const size_t equals = line.find('=');
            if (equals != std::string::npos) values[line.substr(0, equals)] = std::atoi(line.c_str() + equals + 1);
        }
        // The horizontal middle of the window, at a fixed offset below its top edge.
        return {values["X"] + values["WIDTH"] / 2, values["Y"] + 17};
    }

    // Keys go to the focused window, 150 ms apart.
    static void Keys(const std::string& keys) { RunCommand("xdotool key --delay 150 " + keys); }

    int MenuPosition(const std::string& id) const {
        LanguageStore store(0x409, (DataFolder() / "langconfig").string() + "/");
        store.BuildLanguageList();
        const auto& list = store.InstalledLanguages();
        // The language's index in the installed list; an id not found gives the list's size.
        return static_cast<int>(std::find(list.begin(), list.end(), id) - list.begin());
    }

    pid_t m_pid = 0;
};

TEST_F(InstalledPlayerTest, RunsInItsDataFolderAndKeepsTheLanguageChoiceInTheUsersFolder) {
    // Taken before the player runs, for the check that it writes nothing under the prefix.
    const std::map<std::string, std::string> installed = Listing(Prefix());
    m_pid = Start();
    const unsigned long window = WaitForWindow(m_pid, "^Telvane$");
    ASSERT_NE(window, 0u) << Log();
    // Started in another folder, the player must have moved into its data folder.
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(m_pid) + "/cwd"), fs::canonical(DataFolder()));
    ASSERT_TRUE(Focus(window));

    // The open key shows the file dialog; while it has the keyboard the key is the dialog's.
    Keys("o");
    const unsigned long dialog = WaitForWindow(m_pid, "^Open$", 5000);
    ASSERT_NE(dialog, 0u) << Log();
    ASSERT_TRUE(PollUntil(10000, [&] { return FocusedWindow() == dialog; }));
    Keys("o");
    SleepMs(600);  // the time a second dialog would take to show
    // The second "o" went to the dialog, so still only one Open window shows.
    EXPECT_EQ(WindowCount(m_pid, "^Open$"), 1u);
    Keys("Escape");
    ASSERT_TRUE(PollUntil(5000, [&] { return WindowCount(m_pid, "^Open$") == 0; }));

    ASSERT_TRUE(Focus(window));
    // Counted before the right-click so the caption's menu shows up as one more visible window.
    const size_t windows = VisibleWindowCount(m_pid);
    const auto [x, y] = CaptionPoint(window);
    // Button 3 is the right mouse button, pressed at the caption point after a short pause.
    RunCommand("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.1 click 3");
    ASSERT_TRUE(PollUntil(10000, [&] { return VisibleWindowCount(m_pid) > windows; })) << "the caption's menu";
    SleepMs(400);  // a menu takes the keyboard a moment after it shows, which nothing tells
    std::string keys = "Down Right";
    // One extra Down per entry before "0407" in the installed list; at position 2 the keys are
    // "Down Right Down Down Return".
    for (int k = 0; k < MenuPosition("0407"); ++k) keys += " Down";
    Keys(keys + " Return");

    int status = -1;
    // The first instance must end by itself within 20 s; m_pid is then cleared so TearDown does
    // not kill a reused pid.
    ASSERT_TRUE(PollUntil(20000, [&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; })) << Log();
    m_pid = 0;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Log();
    // The stored choice is the four characters followed by a NUL byte, five bytes in all, hence
    // the explicit length.
    EXPECT_EQ(ReadWholeFile(ConfigHome() / "telvane/currentcfg.ini"), std::string("0407\0", 5));
    EXPECT_EQ(Listing(Prefix()), installed) << "nothing under the prefix is written";

    // The new instance starts in the chosen language, in the data folder again.
    std::vector<pid_t> players;
    // The assignment inside the condition keeps the last list seen, which must then hold exactly
    // the one restarted player.
    PollUntil(10000, [&] { return !(players = InstalledPlayers()).empty(); });
    ASSERT_EQ(players.size(), 1u) << Log();
    EXPECT_NE(WaitForWindow(players.front(), "^Telvane$"), 0u) << Log();
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(players.front()) + "/cwd"), fs::canonical(DataFolder()));
}

}  // namespace
