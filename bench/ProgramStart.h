#pragma once
// Starting the program (gui/quorvel-messenger beside a benchmark's folder) offscreen and
// timing it until its listener takes connections: what the start-up benchmarks share.
#include <arpa/inet.h>
#include <chrono>
#include <climits>
#include <cstdint>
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

namespace quorvel::bench {

// A port nobody listens on right now.
inline int freePort() {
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

inline bool accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

inline long residentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

// The program built beside this benchmark, or empty.
inline std::string programPath() {
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return {};
    self[n] = '\0';
    return (std::filesystem::path(self).parent_path().parent_path() / "gui" / "quorvel-messenger").string();
}

// The program built beside this benchmark, and a new folder under /tmp (named after prefix)
// for the homes it runs in. Says why and exits with 2 when the program is not built or the
// folder cannot be made.
struct ProgramAndFolder {
    std::string program;
    std::filesystem::path folder;
};
inline ProgramAndFolder programAndFolderOrExit(const std::string& prefix) {
    ProgramAndFolder made{programPath(), {}};
    if (!std::filesystem::exists(made.program)) {
        std::fprintf(stderr, "no program at %s: build it first\n", made.program.c_str());
        std::exit(2);
    }
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    made.folder = pattern;
    return made;
}

// Makes home the home of this process and of the programs it starts: HOME and XDG_* name
// folders inside it, the runtime folder private as the program wants it.
inline void useHome(const std::filesystem::path& home) {
    std::filesystem::create_directories(home / "runtime");
    std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
}

struct Run {
    double ms = -1;  // negative: the port never took a connection
    long rssKiB = -1;
    int exitStatus = -1;  // the wait status of a program that ended before listening
};

// Starts the program (in the home the environment names) and tries to connect every
// millisecond until the port takes the connection or giveUp has passed; then ends it and
// waits until the port is free again.
inline Run startOnce(const std::string& program, int port, std::chrono::seconds giveUp) {
    using Steady = std::chrono::steady_clock;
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
    while (Steady::now() - start < giveUp) {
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
    // A program busy filling its window may not take SIGTERM in time.
    ::kill(pid, run.ms < 0 ? SIGKILL : SIGTERM);
    ::waitpid(pid, nullptr, 0);
    while (accepts(port))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return run;
}

}  // namespace quorvel::bench
