#pragma once
// The session's Secret Service (the desktop's keyring) through libsecret's synchronous
// calls: each secret carries the attributes "application" (QuorvelMessenger) and
// "mailbox" (the mailbox's address) and goes into the default keyring. Without a session
// bus nothing is asked, so a session without one never starts a bus of its own.
#include "core/platform/SecretStore.h"

namespace quorvel {

class DesktopKeyring final : public SecretStore {
public:
    bool available() override;
    bool store(const std::string& mailbox, const std::string& password) override;
    std::optional<std::string> lookup(const std::string& mailbox) override;
    bool clear(const std::string& mailbox) override;
};

// The program's keyring, one for the process.
SecretStore& desktopKeyring();

}  // namespace quorvel
