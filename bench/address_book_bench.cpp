// What a large address book costs: 2,000, 20,000 and 100,000 active users outside any
// group (names in mixed case, in no order). For each size:
//   - start to listening: the whole program (gui/quorvel-messenger beside this benchmark's
//     folder) starts offscreen in a home of its own holding that book, and this benchmark
//     tries to connect every millisecond until the port takes the connection (three runs);
//   - reading the book: what the view derives from the address book, as at every start and
//     after the Address Book dialog closes (core, in this process);
//   - filling the destination box with those entries (a real CDestinationCombo, offscreen),
//     as at every start and after the Address Book dialog closes.
// Goals, at 100,000 users: start to listening under 2 s (its port is never kept closed for
// the list), reading under 1 s, filling under 1 s.
//
//   address_book_bench [largest number of users, default 100000]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <QApplication>

#include "bench/BenchArguments.h"
#include "bench/ProgramStart.h"
#include "core/addressbook/AddressBookStore.h"
#include "core/platform/Paths.h"
#include "core/platform/ProfileStore.h"
#include "core/settings/ProfileValues.h"
#include "gui/view/CDestinationCombo.h"

using namespace quorvel;
using Steady = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

constexpr double kStartGoalMs = 2000;
constexpr double kReadGoalMs = 1000;
constexpr double kFillGoalMs = 1000;
constexpr int kStartRuns = 3;
constexpr auto kGiveUp = std::chrono::seconds(60);

double msSince(Steady::time_point start) {
    return std::chrono::duration<double, std::milli>(Steady::now() - start).count();
}

// The user names in no order and in mixed case, each with a host of its own.
std::string userName(long i) {
    const long scrambled = (i * 7919) % 1000003;
    std::string name = (i % 3 == 0 ? "user" : i % 3 == 1 ? "User" : "USER") + std::to_string(scrambled);
    return name;
}

// A home holding the book, with a free port; the environment names it from now on.
bool makeHome(const fs::path& home, long users, int port) {
    bench::useHome(home);
    if (!createFolders(configFolderPath()) || !createFolders(dataFolderPath()))
        return false;
    auto store = ProfileStore::open(ProfileStore::defaultPath());
    if (!store)
        return false;
    Profile profile(*store);
    if (!settings::TcpPort.write(profile, port))
        return false;
    const std::string key = AddressBookStore(profile).GroupKeyPath({});
    return store->transaction([&] {
        for (long i = 0; i < users; ++i) {
            const std::string host = "10." + std::to_string(i / 65536 % 256) + "." + std::to_string(i / 256 % 256) +
                                     "." + std::to_string(i % 256);
            if (!store->writeString(key, "1" + userName(i), host))
                return false;
        }
        return true;
    });
}

// Prints the figures of one size; true when each is within its goal (only the largest
// size has goals).
bool runCase(const std::string& program, const fs::path& home, long users, bool goals) {
    const int port = bench::freePort();
    if (port == 0 || !makeHome(home, users, port)) {
        std::fprintf(stderr, "%ld users: could not prepare the home in %s\n", users, home.c_str());
        return false;
    }
    std::vector<double> starts;
    for (int i = 0; i < kStartRuns; ++i) {
        const bench::Run run = bench::startOnce(program, port, kGiveUp);
        if (run.ms < 0) {
            std::printf(
                "  run %d: %s\n", i + 1,
                run.exitStatus >= 0 ? "the program ended before listening" : "the port took no connection within 60 s");
            break;
        }
        starts.push_back(run.ms);
    }
    std::sort(starts.begin(), starts.end());

    auto store = ProfileStore::open(ProfileStore::defaultPath());
    if (!store)
        return false;
    Profile profile(*store);
    auto start = Steady::now();
    const DestinationSnapshot destinations = AddressBookStore(profile).readDestinations();
    const double readMs = msSince(start);
    CDestinationCombo combo;
    start = Steady::now();
    combo.setDestinations(destinations);
    const double fillMs = msSince(start);
    // A second fill, as when the Address Book dialog closes.
    start = Steady::now();
    combo.setDestinations(destinations);
    const double refillMs = msSince(start);
    if (combo.count() != users + 1) {
        std::fprintf(stderr, "%ld users: the box holds %d items\n", users, combo.count());
        return false;
    }

    const bool started = static_cast<int>(starts.size()) == kStartRuns;
    const double worstStart = started ? starts.back() : -1;
    const bool met =
        started && worstStart < kStartGoalMs && readMs < kReadGoalMs && fillMs < kFillGoalMs && refillMs < kFillGoalMs;
    std::printf("%7ld users: start to listening ", users);
    if (started)
        std::printf("median %.0f ms, worst %.0f ms", starts[starts.size() / 2], worstStart);
    else
        std::printf("over %lld s", static_cast<long long>(kGiveUp.count()));
    std::printf("; reading the book %.0f ms; filling the box %.0f ms, again %.0f ms", readMs, fillMs, refillMs);
    if (goals)
        std::printf(" -> goals (< %.0f ms, < %.0f ms, < %.0f ms) %s", kStartGoalMs, kReadGoalMs, kFillGoalMs,
                    met ? "met" : "NOT met");
    std::printf("\n");
    std::fflush(stdout);
    return !goals || met;
}

}  // namespace

int main(int argc, char** argv) {
    const long largest =
        static_cast<long>(bench::numberArgument(argc, argv, "[largest number of users, default 100000]", 100000, 2));
    const auto [program, base] = bench::programAndFolderOrExit("address-book-bench");
    bench::useHome(base / "bench");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    bool met = true;
    std::vector<long> sizes;
    for (const long size : {2000L, 20000L})
        if (size < largest)
            sizes.push_back(size);
    sizes.push_back(largest);
    for (const long size : sizes)
        met = runCase(program, base / std::to_string(size), size, size == largest) && met;
    std::error_code ignored;
    fs::remove_all(base, ignored);
    return met ? 0 : 1;
}
