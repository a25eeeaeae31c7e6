#include "core/platform/PrivateFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>

namespace quorvel {
namespace {

std::string octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Empty when path is a private folder of uid's, else why not.
std::string refusalOf(const FolderCandidate& candidate, uid_t uid) {
    struct stat st {};
    if (::lstat(candidate.path.c_str(), &st) != 0) {
        if (errno != ENOENT || !candidate.create)
            return std::strerror(errno);
        if (::mkdir(candidate.path.c_str(), 0700) != 0 && errno != EEXIST)
            return std::string("cannot be made: ") + std::strerror(errno);
        // Whoever made it, what stands there now is what counts.
        if (::lstat(candidate.path.c_str(), &st) != 0)
            return std::strerror(errno);
    }
    if (S_ISLNK(st.st_mode))
        return "is a symbolic link";
    if (!S_ISDIR(st.st_mode))
        return "is not a folder";
    if (st.st_uid != uid)
        return "belongs to user " + std::to_string(st.st_uid);
    if ((st.st_mode & 07777) != 0700)
        return "has mode " + octal(st.st_mode) + ", not 0700";
    return {};
}

}  // namespace

FolderChoice choosePrivateFolder(const std::vector<FolderCandidate>& candidates, uid_t uid) {
    FolderChoice choice;
    for (const FolderCandidate& candidate : candidates) {
        const std::string refusal = refusalOf(candidate, uid);
        if (refusal.empty()) {
            choice.path = candidate.path;
            return choice;
        }
        if (!choice.refusal.empty())
            choice.refusal += "; ";
        choice.refusal += candidate.path + ": " + refusal;
    }
    if (candidates.empty())
        choice.refusal = "no folder to try";
    return choice;
}

std::vector<FolderCandidate> channelFolderCandidates(uid_t uid) {
    std::vector<FolderCandidate> candidates;
    // The runtime folder is the session's to make; a relative value is ignored.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/')
        candidates.push_back({runtime, false});
    candidates.push_back({"/tmp/quorvel-" + std::to_string(uid), true});
    return candidates;
}

std::optional<uid_t> peerUid(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}

}  // namespace quorvel
