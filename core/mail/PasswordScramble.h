#pragma once
// How the mailbox passwords are kept in the profile: not in the clear, each byte combined
// with one key byte by exclusive-or. A password byte equal to the key byte would become a
// zero byte, which ends a text value, so it is stored escaped; every password comes back
// unchanged. This hides a password from a glance, nothing more: the profile file itself
// is readable by the user alone.
#include <string>
#include <string_view>

namespace quorvel {

// The stored form of a password.
std::string PasswordScramble(std::string_view password);
// The password that a stored form holds. A stored form made without escapes (none of its
// bytes was the escape byte) reads as the plain exclusive-or.
std::string PasswordUnscramble(std::string_view stored);

}  // namespace quorvel
