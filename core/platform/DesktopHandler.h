#pragma once
// Which program the desktop opens a kind of file with, read from the freedesktop files
// themselves (mimeapps.list, the desktop entries and their cache), so that it is found
// even where the desktop's own tools are missing.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// The folders the freedesktop files are looked up in, most important first.
struct XdgFolders {
    std::string configHome;
    std::vector<std::string> configDirs;
    std::string dataHome;
    std::vector<std::string> dataDirs;
    std::vector<std::string> desktops;  // $XDG_CURRENT_DESKTOP, lower case

    // From $XDG_CONFIG_HOME, $XDG_CONFIG_DIRS, $XDG_DATA_HOME, $XDG_DATA_DIRS and
    // $XDG_CURRENT_DESKTOP, with their documented defaults.
    static XdgFolders fromEnvironment();
};

// The value of key in the group of an ini-style file's text ("[Desktop Entry]", say),
// with the string escapes (\s \n \t \r \\) undone; nothing when it is missing.
std::optional<std::string> desktopFileValue(std::string_view text, std::string_view group, std::string_view key);

// The Exec value of the application the desktop opens mimeType with: the first default
// application of the mimeapps.list files (and the older defaults.list) that is
// installed, else the first one associated with the type there or in a desktop entry
// cache. Entries that are hidden or have no Exec are passed over. Nothing when there is
// no such application.
std::optional<std::string> defaultHandlerExec(const XdgFolders& folders, std::string_view mimeType);

}  // namespace quorvel
