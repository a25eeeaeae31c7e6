#pragma once
// The program's own use of its settings store: how long the window may wait for it, and
// the texts that tell the user why it could not be opened or did not take a change.
#include "core/platform/ProfileStore.h"

#include <string>

namespace quorvel {

// The window never waits on the store for more than a moment: a write that finds the file
// locked by another program fails after this and says so. Another copy's or the command-
// line sender's writes take a few milliseconds, so a short wait still lets them finish.
inline constexpr int kWindowBusyTimeoutMs = 300;
// At start-up, before there is a window, the opening may wait a little longer.
inline constexpr int kStartupBusyTimeoutMs = 2000;

// The start-up box when the store at path cannot be opened: error, then what to do about a
// failure of that kind.
std::string storeOpenFailureText(const std::string& path, const std::string& error, StoreFailure failure);
// Why a write did not reach the store at path, as a box that reports it names it.
std::string storeWriteFailureText(const std::string& path, StoreFailure failure);

}  // namespace quorvel
