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
    bool create = false;  // made with mode 0700 when missing, with its missing parents
};

struct FolderChoice {
    std::string path;     // the folder chosen; empty when no candidate is safe
    std::string refusal;  // why each candidate before it was refused, one "path: reason" each, "; " between
};

// The first candidate that is a folder (not a symbolic link) owned by uid with mode 0700;
// a missing candidate marked create is made first. A folder that is not uid's, or that
// others may enter, is refused, never changed.
FolderChoice choosePrivateFolder(const std::vector<FolderCandidate>& candidates, uid_t uid);

// Where the user's single-copy channel may live: $XDG_RUNTIME_DIR when it is set, then the
// folder quorvel-messenger in the user's own cache folder ($XDG_CACHE_HOME, by default
// $HOME/.cache), made when missing. Never a folder in a place all users share (/tmp), where
// another user could take the name first. Relative values are ignored.
std::vector<FolderCandidate> channelFolderCandidates();

// The user id of the process at the other end of the connected local socket fd.
std::optional<uid_t> peerUid(int fd);

}  // namespace quorvel
