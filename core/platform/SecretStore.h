#pragma once
// The desktop's keyring as the program uses it: one secret per mailbox, found by the
// mailbox's address. The keyring of a desktop session (the Secret Service) stands behind
// it in the program; tests give a fake.
#include <optional>
#include <string>

namespace quorvel {

class SecretStore {
public:
    virtual ~SecretStore() = default;

    // Whether a keyring answers now; without one, callers keep the secret themselves.
    virtual bool available() = 0;
    // Keeps password for mailbox, replacing what was kept; false when it could not.
    virtual bool store(const std::string& mailbox, const std::string& password) = 0;
    // The password kept for mailbox: empty when none is, nothing when the keyring could not
    // be asked.
    virtual std::optional<std::string> lookup(const std::string& mailbox) = 0;
    // Forgets mailbox's password; true also when none was kept.
    virtual bool clear(const std::string& mailbox) = 0;
};

}  // namespace quorvel
