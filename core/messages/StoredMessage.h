#pragma once
// One held message of the main view's list.
#include <string>

namespace quorvel {

struct StoredMessage {
    std::string text;      // long arrival date, ", ", arrival time, CR LF, then the message text
    std::string sender;    // sender name, "/", peer address; also the reply address
    std::string filePath;  // full path of its store file, set only while message storing is on
};

}  // namespace quorvel
