/*
 * Builds the program's data and configuration folder paths from the XDG variables, falling back to
 * the home folder, and creates chains of folders.
 */
#include "core/platform/Paths.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {
namespace {

std::string homeFolder() {
    // An empty HOME counts as unset; without HOME or a password entry, the current folder "." is
    // used as home.
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return ".";
}

std::string xdgFolder(const char* variable, const char* fallback) {
    // XDG base folders must be absolute; a relative value is ignored.
    if (const char* value = std::getenv(variable); value && *value == '/')
        return value;
    return homeFolder() + fallback;
}

bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// Example: with XDG_DATA_HOME unset and HOME=/home/u this gives
// /home/u/.local/share/Quorvel/QuorvelMessenger/.
std::string dataFolderPath() { return xdgFolder("XDG_DATA_HOME", "/.local/share") + "/Quorvel/QuorvelMessenger/"; }

std::string messagesFolderPath() { return dataFolderPath() + "messages/"; }

std::string configFolderPath() { return xdgFolder("XDG_CONFIG_HOME", "/.config") + "/QuorvelMessenger"; }

bool createFolders(const std::string& path) {
    // Each prefix ending before a slash, and then the whole path, is made in turn: /a/b makes /a,
    // then /a/b. Because i starts at 1, the root of an absolute path is never made.
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            const std::string prefix = path.substr(0, i);
            if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)
                return false;
        }
    }
    // EEXIST is also returned for a file of that name, so only this final check tells whether a
    // folder stands there.
    return isFolder(path);
}

}  // namespace quorvel
