#pragma once
// Checks on a file the user picked, made before the program takes its path.
#include <string>
#include <string_view>

namespace quorvel {

// Whether the file at path can be opened for reading. On failure error, when given, says why.
bool canReadFile(const std::string& path, std::string* error = nullptr);

// Makes sure a file the program will append to exists: opens it for appending, creating
// it (readable only by the user) when it is missing, and closes it again. What it held
// stays. On failure error, when given, says why.
bool createWithoutTruncating(const std::string& path, std::string* error = nullptr);

// What is at path when it is something other than a regular file (after symbolic links):
// "a folder", "a named pipe (FIFO)", "a device", "a socket"; empty when it is a file or
// nothing is there.
std::string nonFileKind(const std::string& path);

// Writes every byte to the open descriptor, going on after interruptions. False on an error
// (errno says which) or when the file takes no more.
bool writeAll(int fd, std::string_view bytes);

}  // namespace quorvel
