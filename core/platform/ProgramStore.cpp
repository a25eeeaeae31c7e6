#include "core/platform/ProgramStore.h"

namespace quorvel {

std::string storeOpenFailureText(const std::string& path, const std::string& error, StoreFailure failure) {
    std::string text = "QuorvelMessenger cannot open its settings store\r\n" + path + "\r\n\r\n" + error + "\r\n\r\n";
    if (failure == StoreFailure::Locked)
        return text + "Another program holds the settings file open and keeps it locked. Close that program, "
                      "then start QuorvelMessenger again.";
    return text + "Check that the file and its folder belong to you and are not damaged.";
}

std::string storeWriteFailureText(const std::string& path, StoreFailure failure) {
    switch (failure) {
    case StoreFailure::Locked:
        return "Another program holds the settings file open and keeps it locked:\r\n" + path +
               "\r\nClose that program, then try again.";
    case StoreFailure::ReadOnly:
        return "The settings file cannot be changed (it or its folder is read-only):\r\n" + path;
    default:
        return "The settings store did not take the change:\r\n" + path;
    }
}

}  // namespace quorvel
