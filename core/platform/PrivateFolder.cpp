/*
 * Picks the first of a list of candidate folders that is a real folder owned by a given user with
 * mode 0700, making missing ones where allowed, and records why each earlier one was refused.
 * channelFolderCandidates() builds that list from the environment. peerUid() reads which user is
 * at the other end of a local socket, so a caller can check both where its socket lives and who
 * connects to it.
 */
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
    // Only the permission bits are shown, with at least four digits: mode 0755 gives "0755".
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Makes the missing folders above path, each private; what stands there already is left
// as it is.
void makeParents(const std::string& path) {
    // The search starts at 1, so the root is never made, and stops at the last slash, so path
    // itself is left to the caller. Failures are ignored because refusalOf() checks what stands
    // there afterwards.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0700);
}

// Empty when path is a private folder of uid's, else why not.
std::string refusalOf(const FolderCandidate& candidate, uid_t uid) {
    struct stat st {};
    // lstat does not follow a symbolic link, so a link to a private folder is seen as the link and
    // refused.
    if (::lstat(candidate.path.c_str(), &st) != 0) {
        // Only a missing candidate marked create is made; any other failure to look at it becomes
        // its refusal.
        if (errno != ENOENT || !candidate.create)
            return std::strerror(errno);
        makeParents(candidate.path);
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
    // Any bit beyond 0700 refuses the folder: group or other access, and also setuid, setgid or
    // sticky.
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
        // Refusals are joined only for the candidates tried before the chosen one, e.g. "a: is a
        // symbolic link; b: has mode 0755, not 0700".
        if (!choice.refusal.empty())
            choice.refusal += "; ";
        choice.refusal += candidate.path + ": " + refusal;
    }
    if (candidates.empty())
        choice.refusal = "no folder to try";
    return choice;
}

std::vector<FolderCandidate> channelFolderCandidates() {
    std::vector<FolderCandidate> candidates;
    const auto absolute = [](const char* name) -> std::string {
        const char* value = std::getenv(name);
        // Unset, empty and relative values all give an empty string, and an empty string adds no
        // candidate.
        return value && *value == '/' ? value : "";
    };
    // The runtime folder is the session's to make.
    if (const std::string runtime = absolute("XDG_RUNTIME_DIR"); !runtime.empty())
        candidates.push_back({runtime, false});
    std::string cache = absolute("XDG_CACHE_HOME");
    // Example: with XDG_CACHE_HOME unset and HOME=/home/u the candidate is
    // /home/u/.cache/quorvel-messenger.
    if (cache.empty() && !absolute("HOME").empty())
        cache = absolute("HOME") + "/.cache";
    if (!cache.empty())
        candidates.push_back({cache + "/quorvel-messenger", true});
    return candidates;
}

std::optional<uid_t> peerUid(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    // A short answer from getsockopt counts as a failure, just like an error.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}

}  // namespace quorvel
