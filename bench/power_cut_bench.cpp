// A power cut right after an acknowledgement: the program runs with "StoreAndLoad" on and its
// data folder on a small ext4 file system of its own (a loop device); one message is sent,
// and the moment its acknowledgement is read, the disk image is copied as it is (what the
// file system has written so far, nothing of what the system still holds in memory). The
// copy is repaired with e2fsck and mounted: the acknowledged message must be there under its
// store file's name. Prints, per run and in all: acknowledged, stored under a name, found
// only as a temporary file, lost.
//
// Needs root (mount, losetup) and e2fsprogs:
//   build/bench/power_cut_bench [runs]
// (the program run is $QUORVEL_MESSENGER, default the one built beside this benchmark).
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "bench/BenchArguments.h"
#include "bench/ProgramStart.h"
#include "core/net/WireFormat.h"
#include "core/platform/ProfileStore.h"
#include "core/platform/Socket.h"
#include "core/settings/ProfileValues.h"

using namespace quorvel;

namespace {

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "power_cut_bench: %s\n", why.c_str());
    std::exit(2);
}

void run(const std::string& command) {
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
        fail("failed: " + command);
}

enum class Found { Named, TemporaryOnly, Lost };

// Looks for body in the messages folder of the repaired copy.
Found lookFor(const std::string& folder, const std::string& body) {
    Found found = Found::Lost;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return found;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        struct stat st {};
        if (::stat((folder + "/" + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        std::ifstream file(folder + "/" + name, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        if (bytes.find(body) == std::string::npos)
            continue;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".qrk") == 0)
            found = Found::Named;
        else if (found == Found::Lost)
            found = Found::TemporaryOnly;
    }
    ::closedir(dir);
    return found;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = static_cast<int>(bench::numberArgument(
        argc, argv, "[runs, default 5]  (runs $QUORVEL_MESSENGER, default the program built beside this)", 5, 1));
    const char* given = std::getenv("QUORVEL_MESSENGER");
    const std::string program = given && *given ? given : bench::programPath();
    if (::access(program.c_str(), X_OK) != 0)
        fail("no program at " + program);
    if (::geteuid() != 0)
        fail("needs root, to mount the loop devices");

    int acknowledged = 0, named = 0, temporaryOnly = 0, lost = 0;
    for (int round = 0; round < runs; ++round) {
        char pattern[] = "/tmp/power-cut.XXXXXX";
        if (!::mkdtemp(pattern))
            fail("no temporary folder");
        const std::string root = pattern;
        run("truncate -s 64M " + root + "/disk.img && mkfs.ext4 -q " + root + "/disk.img && mkdir " + root + "/mnt " +
            root + "/check " + root + "/config " + root + "/run && chmod 700 " + root + "/run");
        run("mount -o loop " + root + "/disk.img " + root + "/mnt");

        const int port = 21000 + (::getpid() + round) % 5000;
        {
            auto store = ProfileStore::open(root + "/config/QuorvelMessenger/registry.db");
            if (!store)
                fail("cannot make the settings store");
            Profile profile(*store);
            settings::StoreAndLoad.write(profile, 1);
            settings::TcpPort.write(profile, port);
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::setenv("HOME", root.c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
            ::setenv("XDG_DATA_HOME", (root + "/mnt/data").c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }

        // The message, once the program listens; the copy the moment it is acknowledged.
        const std::string body = "power cut " + std::to_string(round) + " end";
        const std::string record = wire::encode("Cut", body, "pc", "");
        bool acked = false;
        for (int attempt = 0; attempt < 200 && !acked; ++attempt) {
            const Socket socket = Socket::connect("127.0.0.1", port, 1000, nullptr, "127.0.0.2");
            if (!socket.valid()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            char reply[wire::kAckReadSize];
            if (socket.sendAll(record.data(), record.size(), 2000) != record.size())
                continue;
            const long long got = socket.receive(reply, sizeof reply, 5000);
            acked = got > 0 && wire::isAcknowledged(std::string_view(reply, std::size_t(got)), record.size());
            if (acked)
                run("cp --sparse=always " + root + "/disk.img " + root + "/copy.img");
            break;
        }
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        run("umount " + root + "/mnt");
        if (!acked) {
            std::printf("run %d: not acknowledged\n", round + 1);
            run("rm -rf " + root);
            continue;
        }
        ++acknowledged;
        // e2fsck exits 1 when it repaired something: that is what a power cut needs.
        if (std::system(("e2fsck -fy " + root + "/copy.img >/dev/null 2>&1").c_str()) < 0)
            fail("cannot run e2fsck");
        run("mount -o loop,ro " + root + "/copy.img " + root + "/check");
        const Found found = lookFor(root + "/check/data/Quorvel/QuorvelMessenger/messages", body);
        run("umount " + root + "/check");
        run("rm -rf " + root);
        const char* said = found == Found::Named           ? "stored under its name"
                           : found == Found::TemporaryOnly ? "only in a temporary file"
                                                           : "lost";
        std::printf("run %d: acknowledged, %s\n", round + 1, said);
        named += found == Found::Named;
        temporaryOnly += found == Found::TemporaryOnly;
        lost += found == Found::Lost;
    }
    std::printf("%d runs: %d acknowledged, %d stored under their names, %d only in temporary files, %d lost\n", runs,
                acknowledged, named, temporaryOnly, lost);
    return named == acknowledged && acknowledged > 0 ? 0 : 1;
}
