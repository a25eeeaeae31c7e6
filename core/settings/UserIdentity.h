#pragma once
// The user's identity: the sender name and the system name, taken from the account and
// the host on the profile's first start where they are still empty, and by the
// command-line sender.
#include <optional>
#include <string>

namespace quorvel {

class Profile;

// What the password database holds of an account.
struct AccountEntry {
    std::string gecos;  // the comment field: full name, then further fields after commas
    std::string loginName;
};

// The full name for an account: the comment field up to its first comma unless that is
// blank, else the login name, else environmentUser ($USER; also where the database has no
// entry), else "Anonymous".
std::string fullNameOf(const std::optional<AccountEntry>& entry, const std::string& environmentUser);

// The full name of the account this process runs as (fullNameOf its password entry).
std::string accountFullName();
// The host name; empty when it cannot be read.
std::string hostName();

// On the profile's first start only: writes fullName to "Full Name" and systemName to
// "System Name", each where empty, and marks the start as done.
void fillUserIdentity(Profile& profile, const std::string& fullName, const std::string& systemName);

}  // namespace quorvel
