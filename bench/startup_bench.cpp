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
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "bench/BenchArguments.h"
#include "bench/ProgramStart.h"
#include "core/messages/StoreFiles.h"
#include "core/platform/Paths.h"
#include "core/platform/ProfileStore.h"
#include "core/settings/ProfileValues.h"

using namespace quorvel;
namespace fs = std::filesystem;

namespace {

constexpr double kEmptyGoalMs = 120;
constexpr long kEmptyGoalKiB = 40 * 1024;
constexpr double kStoredGoalMs = 200;
constexpr int kStoredMessages = 105;
constexpr auto kGiveUp = std::chrono::seconds(20);

// A home with its settings store and folders; the environment names it from now on, for this
// process and the programs it starts.
bool makeHome(const fs::path& home, int port, bool storing) {
    bench::useHome(home);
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

// Prints the figures of one case; true when every run started and the worst is within goals.
bool runCase(const char* name, const std::string& program, const fs::path& home, bool storing, int runs, double goalMs,
             long goalKiB) {
    const int port = bench::freePort();
    if (port == 0 || !makeHome(home, port, storing)) {
        std::fprintf(stderr, "%s: could not prepare the home in %s\n", name, home.c_str());
        return false;
    }
    std::vector<double> times;
    std::vector<long> sizes;
    bool started = true;
    for (int i = 0; i < runs; ++i) {
        const bench::Run run = bench::startOnce(program, port, kGiveUp);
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

}  // namespace

int main(int argc, char** argv) {
    const int runs = static_cast<int>(bench::numberArgument(argc, argv, "[runs per case, default 10]", 10, 1));
    const auto [program, base] = bench::programAndFolderOrExit("startup-bench");
    bool met = runCase("empty profile      ", program, base / "empty", false, runs, kEmptyGoalMs, kEmptyGoalKiB);
    met = runCase("105 stored messages", program, base / "stored", true, runs, kStoredGoalMs, 0) && met;
    std::error_code ignored;
    fs::remove_all(base, ignored);
    return met ? 0 : 1;
}
