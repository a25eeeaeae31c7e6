#pragma once
// Copies of the last text sent to a group ("<group>.qrk") and to all users
// ("All Users.qrk"), kept in the data folder so that picking the destination again brings
// the text back. They share that folder with the program's own files, so a group whose
// copy would take the name of one of those gets no copy at all.
#include <optional>
#include <string>

namespace quorvel {

// The copy of the text last sent to "< All users >".
inline constexpr const char* kAllUsersCopyFileName = "All Users.qrk";

// The file name of a group's copy, or nothing when the group can have none: an empty name,
// one that would reach outside the data folder, one too long for a file name, and one that
// would be the word list, the auto-answer text or the all-users copy in any letter case.
std::optional<std::string> groupCopyFileName(const std::string& group);

// The copy's lines, each followed by CR LF; nothing when the file cannot be read.
std::optional<std::string> readCopyFile(const std::string& path);

// Writes text as it is (no line end added), replacing what the file held in one step: a
// write that fails leaves the file as it was. On failure returns false and, when error is
// given, says why.
bool writeCopyFile(const std::string& path, const std::string& text, std::string* error = nullptr);

}  // namespace quorvel
