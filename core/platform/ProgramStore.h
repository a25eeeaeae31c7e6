#pragma once
// The program's own use of its settings store: opening it (only to read where it cannot
// be changed), how long the window may wait for it, and the texts that tell the user why
// it could not be opened or did not take a change.
#include <memory>
#include <string>

#include "core/platform/ProfileStore.h"

namespace quorvel {

// The window never waits on the store for more than a moment: a write that finds the file
// locked by another program fails after this and says so. Another copy's or the command-
// line sender's writes take a few milliseconds, so a short wait still lets them finish.
inline constexpr int kWindowBusyTimeoutMs = 300;
// At start-up, before there is a window, the opening may wait a little longer.
inline constexpr int kStartupBusyTimeoutMs = 2000;

struct ProgramStoreOpening {
    std::unique_ptr<ProfileStore> store;  // null when the store cannot be used at all
    std::string readOnlyReason;           // why changes cannot be saved; empty when they can
    std::string error;                    // why store is null
    StoreFailure failure = StoreFailure::None;
};

// Why this process may not change the file or folder at path, in the system's words
// ("Read-only file system", "Permission denied"); empty when it may.
std::string writeRefusal(const std::string& path);

// Opens the store at path to read and write, the window's writes waiting no longer than
// kWindowBusyTimeoutMs. Where that fails because the existing file or its folder cannot
// be written (a home mounted read-only), the store is opened only to read, so that the
// program starts with the stored settings, and readOnlyReason tells why.
ProgramStoreOpening openProgramStore(const std::string& path);

// Told once after start when the store was opened only to read.
std::string readOnlyStoreNotice(const std::string& path, const std::string& reason);

// The start-up box when the store at path cannot be opened: error, then what to do about a
// failure of that kind.
std::string storeOpenFailureText(const std::string& path, const std::string& error, StoreFailure failure);
// Why a write did not reach the store at path, as a box that reports it names it.
std::string storeWriteFailureText(const std::string& path, StoreFailure failure);

}  // namespace quorvel
