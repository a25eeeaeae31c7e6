/*
 * Works out the user's sender name and host name and writes them into the profile on its first
 * start. accountFullName turns the password entry and $USER into a name through fullNameOf, which
 * takes the first non-blank source. fillUserIdentity sets a flag after filling, so later starts
 * skip it.
 */
#include "core/settings/UserIdentity.h"

#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

#include "core/settings/ProfileValues.h"

namespace quorvel {

std::string fullNameOf(const std::optional<AccountEntry>& entry, const std::string& environmentUser) {
    if (entry) {
        // With no comma, find gives npos and substr keeps the whole field: "Ann Lee,Room 4" gives
        // "Ann Lee".
        std::string full = entry->gecos.substr(0, entry->gecos.find(','));
        // A field that is empty or holds only spaces counts as blank.
        if (full.find_first_not_of(' ') != std::string::npos)
            return full;
        if (!entry->loginName.empty())
            return entry->loginName;
    }
    if (!environmentUser.empty())
        return environmentUser;
    return "Anonymous";
}

std::string accountFullName() {
    std::optional<AccountEntry> entry;
    if (const passwd* pw = ::getpwuid(::getuid()))
        entry = AccountEntry{pw->pw_gecos ? pw->pw_gecos : "", pw->pw_name ? pw->pw_name : ""};
    const char* user = std::getenv("USER");
    return fullNameOf(entry, user ? user : "");
}

std::string hostName() {
    char name[HOST_NAME_MAX + 1] = {};
    // Passing one byte less than the array keeps its last zero byte, so a cut name still ends.
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

void fillUserIdentity(Profile& profile, const std::string& fullName, const std::string& systemName) {
    // Only the first start fills them: a user who empties them later keeps them empty.
    if (initialization::IdentityFilled.read(profile) != 0)
        return;
    if (settings::FullName.read(profile).empty())
        settings::FullName.write(profile, fullName);
    if (settings::SystemName.read(profile).empty())
        settings::SystemName.write(profile, systemName);
    initialization::IdentityFilled.write(profile, 1);
}

}  // namespace quorvel
