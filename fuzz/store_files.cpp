// The store-file loader on any file: the input is one file in a messages folder of its
// own, loaded back as a message. A loaded message written again and loaded again is the
// same message, and a sender name of any bytes gives a store file name that the folder
// takes and that loads as a store file.
//
// Input: the store file's bytes.
#include <climits>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/messages/StoreFiles.h"
#include "fuzz/FuzzCheck.h"

namespace {

using namespace quorvel;
namespace fs = std::filesystem;

// One folder for the run, emptied for every input.
const fs::path& folder() { return fuzz::runFolder("quorvel-fuzz-store"); }

void empty(const fs::path& path) {
    for (const auto& entry : fs::directory_iterator(path))
        fs::remove_all(entry.path());
}

MessageStore::Loaded loadOne(const MessageStore& store) {
    const MessageStore::Loaded loaded = store.load(4);
    FUZZ_CHECK(loaded.beyondCapacity == 0 && loaded.unreadable == 0);
    return loaded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::bytesOf(data, size);
    empty(folder());
    const MessageStore store(folder().string());
    const fs::path file = folder() / " 9 5 7 12BOB.qrk";
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));

    const MessageStore::Loaded loaded = loadOne(store);
    if (bytes.empty()) {
        // An empty store file holds no message and is deleted.
        FUZZ_CHECK(loaded.messages.empty() && !fs::exists(file));
        return 0;
    }
    FUZZ_CHECK(loaded.messages.size() == 1);
    const StoredMessage& message = loaded.messages[0];
    FUZZ_CHECK(message.filePath == file.string());
    FUZZ_CHECK(message.sender.find("\r\n") == std::string::npos);
    // Every line feed of the text reads as CR LF.
    for (std::size_t at = message.text.find('\n'); at != std::string::npos; at = message.text.find('\n', at + 1))
        FUZZ_CHECK(at > 0 && message.text[at - 1] == '\r');
    FUZZ_CHECK(message.sender.size() + message.text.size() <= 2 * bytes.size());

    // Written again, under a name made from the loaded sender key, it loads the same.
    FUZZ_CHECK(MessageStore::remove(message.filePath) && !fs::exists(file));
    const TimeOfDay arrival{23, 59, 60, 999};
    const std::optional<std::string> name = storeFileName(arrival, message.sender);
    FUZZ_CHECK(name && name->ends_with(".qrk") && name->size() <= NAME_MAX);
    FUZZ_CHECK(name->find('/') == std::string::npos && name->find('\0') == std::string::npos);
    std::string error;
    const std::string path = MessageStore(folder().string()).write(arrival, message.sender, message, &error);
    FUZZ_CHECK(!path.empty());
    FUZZ_CHECK(path == folder().string() + "/" + *name);
    const MessageStore::Loaded again = loadOne(store);
    FUZZ_CHECK(again.messages.size() == 1);
    FUZZ_CHECK(again.messages[0].sender == message.sender && again.messages[0].text == message.text);
    return 0;
}
