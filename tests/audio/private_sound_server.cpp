#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/sync.h"
#include "tests/audio/audio_test_support.h"

extern char** environ;

namespace {

constexpr uint32_t kStartTimeoutMs = 10000;

std::vector<std::string> ServerEnvironment(const std::string& dir) {
    std::vector<std::string> env;
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        // Off the session bus too: a bus holds one server's name, and a second server there quits.
        if (variable.rfind("XDG_RUNTIME_DIR=", 0) != 0 && variable.rfind("PULSE_", 0) != 0 &&
            variable.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) != 0)
            env.push_back(variable);
    }
    env.push_back("XDG_RUNTIME_DIR=" + dir);
    env.push_back("PULSE_RUNTIME_PATH=" + dir);
    return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// The socket's file appears when the server binds it, a moment before it listens: a client that
// connects in between is refused.
bool Listens(const std::string& path) {
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool listens = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return listens;
}

// PulseAudio, or PipeWire's PulseAudio server when the test command runs the sound suites on it
// (TELVANE_TEST_SOUND_SERVER=pipewire); either with a null sink, serving at `socket`.
std::vector<std::string> ServerCommand(const std::string& dir, const std::string& socket) {
    const char* kind = std::getenv("TELVANE_TEST_SOUND_SERVER");
    if (kind && std::strcmp(kind, "pipewire") == 0)
        return {"bash", TELVANE_SOURCE_DIR "/tools/pipewire-server.sh", dir, socket};
    return {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
            "--use-pid-file=no", "--disable-shm=yes",
            // The sink first: a client may connect the moment the socket appears, and must find it.
            "--load=module-null-sink sink_name=private_null",
            "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket};
}

}  // namespace

PrivateSoundServer::PrivateSoundServer() {
    char pattern[] = "/tmp/telvane-audio-test.XXXXXX";
    if (!mkdtemp(pattern)) return;
    m_dir = pattern;
    const std::string socket = m_dir + "/native";
    std::vector<std::string> args = ServerCommand(m_dir, socket);
    std::vector<std::string> env = ServerEnvironment(m_dir);
    std::vector<char*> argv = Pointers(args), envp = Pointers(env);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // A group of its own: a server of several processes is killed whole.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return;
    m_pid = pid;

    const uint64_t endMs = platform::TickMs64() + kStartTimeoutMs;
    while (!Listens(socket) && platform::TickMs64() < endMs) platform::Sleep(20);
    if (!Listens(socket)) Kill();
}

PrivateSoundServer::~PrivateSoundServer() {
    Kill();
    if (!m_dir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
}

void PrivateSoundServer::Kill() {
    if (m_pid <= 0) return;
    kill(-m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
}
