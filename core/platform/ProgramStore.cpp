/*
 * Opens the settings store to read and write. When that fails on an existing regular file that
 * this process may not write, or whose folder it may not write, it falls back to a read-only
 * connection so that the stored settings still load. The result carries either a usable store,
 * with readOnlyReason set after the fallback, or the error and failure kind that
 * storeOpenFailureText turns into the start-up box. The other functions only compose user texts
 * from a path, a reason and a StoreFailure.
 */
#include "core/platform/ProgramStore.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

std::string writeRefusal(const std::string& path) {
    // access() with W_OK tests write permission; on refusal errno stays set, and strerror gives
    // the system's wording for it.
    if (::access(path.c_str(), W_OK) == 0)
        return {};
    return std::strerror(errno);
}

ProgramStoreOpening openProgramStore(const std::string& path) {
    ProgramStoreOpening opening;
    opening.store = ProfileStore::open(path, &opening.error, kStartupBusyTimeoutMs);
    if (opening.store) {
        // The longer start-up wait serves only the opening itself; from here on the window's
        // writes wait at most kWindowBusyTimeoutMs.
        opening.store->setBusyTimeout(kWindowBusyTimeoutMs);
        return opening;
    }
    opening.failure = ProfileStore::lastFailure();
    struct stat existing {};
    // A missing path, or one that is not a regular file, gets no read-only fallback, and the
    // read-write failure is returned as it came.
    if (::stat(path.c_str(), &existing) != 0 || !S_ISREG(existing.st_mode))
        return opening;
    const std::size_t slash = path.rfind('/');
    std::string reason = writeRefusal(path);
    // When the file itself may be written, its folder is checked too; for "/name" the folder is
    // "/" rather than the empty prefix, and a path without a slash checks only the file.
    if (reason.empty() && slash != std::string::npos)
        reason = writeRefusal(slash == 0 ? "/" : path.substr(0, slash));
    if (reason.empty())
        return opening;
    // Only writing is refused: the stored settings still serve. A file that cannot be read
    // either keeps the first failure, which says more.
    std::string readError;
    auto reader = ProfileStore::openReadOnly(path, &readError);
    if (!reader)
        return opening;
    opening.store = std::move(reader);
    opening.readOnlyReason = std::move(reason);
    // The fallback worked, so the first error and failure are cleared, and callers see only store
    // and readOnlyReason.
    opening.error.clear();
    opening.failure = StoreFailure::None;
    return opening;
}

std::string readOnlyStoreNotice(const std::string& path, const std::string& reason) {
    return "QuorvelMessenger started with the settings stored in\r\n" + path +
           "\r\nbut cannot save changes to them: " + reason +
           ".\r\n\r\nUntil it can be written, changes to the preferences and the address book cannot be saved.";
}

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
