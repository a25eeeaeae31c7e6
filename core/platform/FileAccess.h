#pragma once
// Checks on a file the user picked, made before the program takes its path.
#include <string>

namespace quorvel {

// Whether the file at path can be opened for reading. On failure error, when given, says why.
bool canReadFile(const std::string& path, std::string* error = nullptr);

// Makes sure a file the program will append to exists: opens it for appending, creating
// it (readable only by the user) when it is missing, and closes it again. What it held
// stays. On failure error, when given, says why.
bool createWithoutTruncating(const std::string& path, std::string* error = nullptr);

}  // namespace quorvel
