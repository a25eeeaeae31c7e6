#pragma once
// A keyring in memory in place of the desktop's: it answers or not, and while it answers it
// may still refuse to store.
#include <map>
#include <optional>
#include <string>

#include "core/platform/SecretStore.h"

namespace quorvel::test {

class FakeKeyring final : public SecretStore {
public:
    bool available() override { return answers; }
    bool store(const std::string& mailbox, const std::string& password) override {
        if (!answers || refuses)
            return false;
        secrets[mailbox] = password;
        return true;
    }
    std::optional<std::string> lookup(const std::string& mailbox) override {
        if (!answers)
            return std::nullopt;
        const auto found = secrets.find(mailbox);
        return found == secrets.end() ? std::string() : found->second;
    }
    bool clear(const std::string& mailbox) override {
        secrets.erase(mailbox);
        return answers;
    }
    bool answers = true;
    bool refuses = false;
    std::map<std::string, std::string> secrets;
};

}  // namespace quorvel::test
