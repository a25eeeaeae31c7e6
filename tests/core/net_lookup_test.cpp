// Host name look-ups within a time limit, against the system's resolver, and a send whose
// destination's name server never answers.
#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <net/if.h>
#include <netinet/in.h>
#include <optional>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "core/net/CSendThread.h"
#include "core/platform/HostLookup.h"
#include "core/platform/Socket.h"
#include "core/platform/WorkerThread.h"
#include "support/RecordingUiPort.h"
#include "support/SetupRefused.h"

extern char** environ;

using namespace quorvel;
using namespace std::chrono_literals;

namespace {

constexpr const char* kInsideVariable = "QUORVEL_SILENT_NAME_SERVER";
constexpr const char* kSilentName = "quorvel-silent.example";

std::string writeId(const char* file, const std::string& text) {
    std::ofstream out(file);
    out << text;
    out.close();
    return out ? std::string() : std::string("cannot write ") + file;
}

// Gives this process a network of its own (loopback only) and a view of the file system
// in which /etc/resolv.conf names a server on 127.0.0.1 that takes queries and never
// answers. Nothing outside the process sees any of it. Returns why it could not, or empty.
std::string enterWorldWithSilentNameServer(const std::string& folder, Socket& server) {
    if (::unshare(CLONE_NEWNS | CLONE_NEWNET) != 0) {
        const uid_t uid = ::geteuid();
        const gid_t gid = ::getegid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWNET) != 0)
            return std::string("no namespaces here: ") + std::strerror(errno);
        for (const auto& [file, text] : {std::pair<const char*, std::string>{"/proc/self/setgroups", "deny"},
                                         {"/proc/self/uid_map", "0 " + std::to_string(uid) + " 1"},
                                         {"/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"}})
            if (std::string why = writeId(file, text); !why.empty())
                return why;
    }
    // Mounts made from here on stay in this process's view.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("cannot make the mounts private: ") + std::strerror(errno);

    const int control = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq loopback{};
    std::strncpy(loopback.ifr_name, "lo", IFNAMSIZ - 1);
    const bool up = control >= 0 && ::ioctl(control, SIOCGIFFLAGS, &loopback) == 0 &&
                    (loopback.ifr_flags |= IFF_UP, ::ioctl(control, SIOCSIFFLAGS, &loopback) == 0);
    if (control >= 0)
        ::close(control);
    if (!up)
        return std::string("cannot bring up loopback: ") + std::strerror(errno);

    server = Socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(53);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (!server.valid() || ::bind(server.fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return std::string("cannot take the name server port: ") + std::strerror(errno);

    const std::string conf = folder + "/resolv.conf";
    if (std::string why = writeId(conf.c_str(), "nameserver 127.0.0.1\noptions timeout:30 attempts:5\n"); !why.empty())
        return why;
    if (::mount(conf.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0)
        return std::string("cannot replace /etc/resolv.conf: ") + std::strerror(errno);
    return {};
}

// Runs one test of this executable in a fresh process with kInsideVariable set; returns
// its exit status and output.
std::pair<int, std::string> runInFreshProcess(const std::string& testName) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return {-1, "pipe failed"};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    std::vector<std::string> variables{std::string(kInsideVariable) + "=1"};
    for (char** v = environ; *v; ++v)
        variables.emplace_back(*v);
    std::vector<char*> envp;
    for (auto& v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe";
    std::string filter = "--gtest_filter=" + testName;
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, self.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t n; spawned == 0 && (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = -1;
    if (spawned != 0 || ::waitpid(child, &status, 0) != child)
        return {-1, "cannot run the test process"};
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

}  // namespace

TEST(HostLookupTest, DottedAddressIsTakenAsItIs) { EXPECT_EQ(lookUpHost("127.0.0.2", 0), htonl(0x7f000002)); }

TEST(HostLookupTest, NamesGoToTheResolver) {
    EXPECT_EQ(lookUpHost("localhost", 10000), htonl(INADDR_LOOPBACK));
    EXPECT_EQ(lookUpHost("name.invalid", 10000), std::nullopt);
}

// A name server that takes the query and never answers would hold a plain look-up for
// timeout times attempts seconds. The look-up gives up when its time is over, and so does
// a send to such a name: its report comes within the budget.
TEST(HostLookupTest, NameServerThatNeverAnswersHoldsNothingPastTheBudget) {
    const std::string self = "HostLookupTest.NameServerThatNeverAnswersHoldsNothingPastTheBudget";
    if (!std::getenv(kInsideVariable)) {
        const auto [status, output] = runInFreshProcess(self);
        if (output.find("[  SKIPPED ]") != std::string::npos)
            GTEST_SKIP() << output;
        EXPECT_EQ(status, 0) << output;
        return;
    }

    char folder[] = "/tmp/quorvel-lookup-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    Socket server;
    const std::string why = enterWorldWithSilentNameServer(folder, server);
    if (why.empty()) {
        EXPECT_EQ(lookUpHost(kSilentName, 300), std::nullopt);
        char query[512];
        const bool asked = ::recv(server.fd(), query, sizeof query, MSG_DONTWAIT) > 0;

        test::RecordingUiPort ui;
        constexpr int kBudgetMs = 500;
        constexpr int kGivenUpWithinMs = 60000;
        (new CSendThread(ui, CSendThread::Mode::Reporting, std::string("Bob/") + kSilentName, "record", 7777,
                         kBudgetMs))
            ->start();
        // The resolver would hold the name for 150 s: a report long before that is the budget's.
        const auto report = ui.waitForSendReport(std::chrono::milliseconds(kGivenUpWithinMs));
        EXPECT_TRUE(WorkerThread::waitForAll(kGivenUpWithinMs)) << "a worker is still looking up the name";
        ::umount2("/etc/resolv.conf", MNT_DETACH);
        std::filesystem::remove_all(folder);
        if (!asked)
            SETUP_REFUSED_GTEST("the resolver here does not ask the name server of /etc/resolv.conf");
        ASSERT_TRUE(report.has_value()) << "no report before the resolver gave up";
        EXPECT_EQ(report->kind, SendReport::Kind::NotConfirmed);
        EXPECT_EQ(report->unconfirmed, std::vector<std::string>{std::string("Bob/") + kSilentName});
        return;
    }
    std::filesystem::remove_all(folder);
    SETUP_REFUSED_GTEST(why);
}
