#pragma once
// Where the program keeps its files.
#include <string>

namespace quorvel {

// $XDG_DATA_HOME (default ~/.local/share) + "/Quorvel/QuorvelMessenger/", with the slash.
std::string dataFolderPath();
// The folder of the message store files inside the data folder, with the slash.
std::string messagesFolderPath();
// $XDG_CONFIG_HOME (default ~/.config) + "/QuorvelMessenger".
std::string configFolderPath();
// Creates path and all missing parents with mode 0700; true if it is a folder afterwards.
bool createFolders(const std::string& path);

}  // namespace quorvel
