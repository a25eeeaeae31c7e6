// Time from starting the program to its listener taking connections, and its resident memory
// then, measured on the whole process: the program (gui/quorvel-messenger beside this
// benchmark's folder) starts offscreen in a home of its own with a free port in its settings,
// and this benchmark tries to connect every millisecond until the port takes the connection,
// then reads VmRSS from /proc and ends the program. Ten runs with an empty profile, then ten
// with message storing on and 105 store files in the messages folder; each case keeps its
// home between its runs, as a user's does.
// Goals: empty profile, worst run under 120 ms and under 40 MiB; 105 stored messages, worst
// run under 200 ms.
//
//   startup_bench [runs per case, default 10]
#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <signal.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "bench/BenchArguments.h"
#include "core/messages/StoreFiles.h"
#include "core/platform/Paths.h"
#include "core/platform/ProfileStore.h"
#include "core/settings/ProfileValues.h"

using namespace quorvel;
using Steady = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

constexpr double kEmptyGoalMs = 120;
constexpr long kEmptyGoalKiB = 40 * 1024;
constexpr double kStoredGoalMs = 200;
constexpr int kStoredMessages = 105;
constexpr auto kGiveUp = std::chrono::seconds(20);

struct Run {
    double ms = -1;  // negative: the port never took a connection
    long rssKiB = -1;
    int exitStatus = -1;  // the wait status of a program that ended before listening
};

// A port nobody listens on right now.
int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

bool accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

long residentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// A home with its settings store and folders; the environment names it from now on, for this
// process and the programs it starts.
bool makeHome(const fs::path& home, int port, bool storing) {
    fs::create_directories(home / "runtime");
    fs::permissions(home / "runtime", fs::perms::owner_all);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
    if (!createFolders(configFolderPath()) || !createFolders(dataFolderPath()))
        return false;
    auto store = ProfileStore::open(ProfileStore::defaultPath());
    if (!store)
        return false;
    Profile profile(*store);
    if (!settings::TcpPort.write(profile, port))
        return false;
    if (!storing)
        return true;
    if (!settings::StoreAndLoad.write(profile, settings::kOn) || !createFolders(messagesFolderPath()))
        return false;
    MessageStore messages(messagesFolderPath());
    for (int i = 0; i < kStoredMessages; ++i) {
        const std::string sender = "SENDER" + std::to_string(i % 7);
        StoredMessage message{"Sunday, 13 December 2026, 09:" + std::to_string(10 + i % 50) + ":00\r\nMessage from " +
                                  sender + " to BENCH.\r\n\r\nStored message number " + std::to_string(i) +
                                  ", a line or two of text as people write them.\r\n",
                              sender + "/127.0.0.2",
                              {}};
        if (messages.write(TimeOfDay{9, i / 60, i % 60, i}, sender, message).empty())
            return false;
    }
    return true;
}

Run startOnce(const std::string& program, int port) {
    const auto start = Steady::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // The program's warnings would bury the figures.
        if (const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC); null >= 0) {
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
        }
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    Run run;
    while (Steady::now() - start < kGiveUp) {
        if (accepts(port)) {
            run.ms = std::chrono::duration<double, std::milli>(Steady::now() - start).count();
            run.rssKiB = residentKiB(pid);
            break;
        }
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            run.exitStatus = status;
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    // The listener's port is free again before the next run starts.
    while (accepts(port))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return run;
}

// Prints the figures of one case; true when every run started and the worst is within goals.
bool runCase(const char* name, const std::string& program, const fs::path& home, bool storing, int runs, double goalMs,
             long goalKiB) {
    const int port = freePort();
    if (port == 0 || !makeHome(home, port, storing)) {
        std::fprintf(stderr, "%s: could not prepare the home in %s\n", name, home.c_str());
        return false;
    }
    std::vector<double> times;
    std::vector<long> sizes;
    bool started = true;
    for (int i = 0; i < runs; ++i) {
        const Run run = startOnce(program, port);
        if (run.ms < 0) {
            started = false;
            if (run.exitStatus >= 0 && WIFSIGNALED(run.exitStatus))
                std::printf("  run %d: the program ended by signal %d before listening\n", i + 1,
                            WTERMSIG(run.exitStatus));
            else if (run.exitStatus >= 0)
                std::printf("  run %d: the program exited with %d before listening\n", i + 1,
                            WEXITSTATUS(run.exitStatus));
            else
                std::printf("  run %d: the port never took a connection\n", i + 1);
            continue;
        }
        times.push_back(run.ms);
        sizes.push_back(run.rssKiB);
    }
    if (times.empty()) {
        std::printf("%s: no run reached listening -> goal NOT met\n", name);
        return false;
    }
    std::sort(times.begin(), times.end());
    std::sort(sizes.begin(), sizes.end());
    const double worstMs = times.back();
    const long worstKiB = sizes.back();
    const bool met = started && worstMs < goalMs && (goalKiB <= 0 || worstKiB < goalKiB);
    std::printf("%s: start to listening median %.1f ms, worst %.1f ms; resident median %ld KiB, worst %ld KiB "
                "(%zu runs) -> goal (< %.0f ms%s) %s\n",
                name, times[times.size() / 2], worstMs, sizes[sizes.size() / 2], worstKiB, times.size(), goalMs,
                goalKiB > 0 ? ", < 40 MiB" : "", met ? "met" : "NOT met");
    return met;
}

std::string programPath() {
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return {};
    self[n] = '\0';
    return (fs::path(self).parent_path().parent_path() / "gui" / "quorvel-messenger").string();
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = static_cast<int>(bench::numberArgument(argc, argv, "[runs per case, default 10]", 10, 1));
    const std::string program = programPath();
    if (!fs::exists(program)) {
        std::fprintf(stderr, "no program at %s: build it first\n", program.c_str());
        return 2;
    }
    char pattern[] = "/tmp/startup-bench-XXXXXX";
    if (!::mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 2;
    }
    const fs::path base(pattern);
    bool met = runCase("empty profile      ", program, base / "empty", false, runs, kEmptyGoalMs, kEmptyGoalKiB);
    met = runCase("105 stored messages", program, base / "stored", true, runs, kStoredGoalMs, 0) && met;
    std::error_code ignored;
    fs::remove_all(base, ignored);
    return met ? 0 : 1;
}
