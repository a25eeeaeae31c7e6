#pragma once
// A folder only its user can enter, for sockets that must not be taken by another user:
// a socket in a folder others can write to lets them take its name first.
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace quorvel {

struct FolderCandidate {
    std::string path;
    bool create = false;  // made with mode 0700 when missing
};

struct FolderChoice {
    std::string path;     // the folder chosen; empty when no candidate is safe
    std::string refusal;  // why each candidate before it was refused, one "path: reason" each, "; " between
};

// The first candidate that is a folder (not a symbolic link) owned by uid with mode 0700;
// a missing candidate marked create is made first. A folder that is not uid's, or that
// others may enter, is refused, never changed.
FolderChoice choosePrivateFolder(const std::vector<FolderCandidate>& candidates, uid_t uid);

// Where uid's single-copy channel may live: $XDG_RUNTIME_DIR when it is set, then
// /tmp/quorvel-<uid>, made when missing.
std::vector<FolderCandidate> channelFolderCandidates(uid_t uid);

// The user id of the process at the other end of the connected local socket fd.
std::optional<uid_t> peerUid(int fd);

}  // namespace quorvel
