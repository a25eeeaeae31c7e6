#include "core/mail/PasswordScramble.h"

namespace quorvel {
namespace {

constexpr char kKey = 0x5A;
// In the stored form "[" starts an escape: "[0" stands for a scrambled zero byte (a
// password byte equal to the key), "[[" for a scrambled "[". The password byte that
// scrambles to "[" is a control character, so ordinary stored forms carry no escapes.
constexpr char kEscape = '[';
constexpr char kEscapedZero = '0';

}  // namespace

std::string PasswordScramble(std::string_view password) {
    std::string stored;
    stored.reserve(password.size());
    for (const char byte : password) {
        const char scrambled = static_cast<char>(byte ^ kKey);
        if (scrambled == '\0')
            stored.append({kEscape, kEscapedZero});
        else if (scrambled == kEscape)
            stored.append({kEscape, kEscape});
        else
            stored.push_back(scrambled);
    }
    return stored;
}

std::string PasswordUnscramble(std::string_view stored) {
    std::string password;
    password.reserve(stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        char scrambled = stored[i];
        if (scrambled == kEscape && i + 1 < stored.size() &&
            (stored[i + 1] == kEscapedZero || stored[i + 1] == kEscape)) {
            scrambled = stored[i + 1] == kEscapedZero ? '\0' : kEscape;
            ++i;
        }
        password.push_back(static_cast<char>(scrambled ^ kKey));
    }
    return password;
}

}  // namespace quorvel
