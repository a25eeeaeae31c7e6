#pragma once
// The user's identity: the sender name and the system name, taken from the account and
// the host on the profile's first start where they are still empty, and by the
// command-line sender.
#include <string>

namespace quorvel {

class Profile;

// The account's full name (first field of the password database's comment), else the
// login name, else "Anonymous".
std::string accountFullName();
// The host name; empty when it cannot be read.
std::string hostName();

// On the profile's first start only: writes fullName to "Full Name" and systemName to
// "System Name", each where empty, and marks the start as done.
void fillUserIdentity(Profile& profile, const std::string& fullName, const std::string& systemName);

}  // namespace quorvel
