/*
 * Keeps the mail passwords and STLS notes in the profile and, where one answers, the keyring. The
 * profile only ever holds passwords scrambled; the address-keyed overloads prefer the keyring and
 * move a profile copy there the first time it is read. Each slot's STLS note holds the address
 * whose server offered STLS, and the lookups search both slots through kSlots.
 * readMailCheckRequest combines these into what a timer check needs.
 */
#include "core/mail/MailProfile.h"

#include <algorithm>

#include "core/mail/PasswordScramble.h"

namespace quorvel {

std::string readMailPassword(const Profile& profile, const StringSetting& setting) {
    return PasswordUnscramble(setting.read(profile));
}

bool writeMailPassword(Profile& profile, const StringSetting& setting, std::string_view password) {
    return setting.write(profile, PasswordScramble(password));
}

bool keyringAnswers(SecretStore* keyring) { return keyring && keyring->available(); }

std::string readMailPassword(Profile& profile, const StringSetting& setting, const std::string& address,
                             SecretStore* keyring) {
    const std::string scrambled = setting.read(profile);
    // Without an address or an answering keyring, the profile is the only place a password can be.
    if (address.empty() || !keyringAnswers(keyring))
        return PasswordUnscramble(scrambled);
    if (!scrambled.empty()) {
        // Moved into the keyring; the profile's copy goes only once the keyring holds it.
        std::string password = PasswordUnscramble(scrambled);
        // The profile copy is cleared only after the keyring has stored it, and the store is
        // checkpointed only when both steps succeed; on failure the password is still returned and
        // stays in the profile for the next read to try again.
        if (keyring->store(address, password) && setting.write(profile, ""))
            profile.store().checkpoint();
        return password;
    }
    // No keyring entry gives an empty password.
    return keyring->lookup(address).value_or("");
}

std::string keepMailPassword(const std::string& address, std::string_view password, SecretStore* keyring) {
    if (address.empty())
        return {};
    if (keyringAnswers(keyring)) {
        const std::string clear(password);
        // An empty password clears the keyring entry instead of storing an empty one; if either
        // call fails, the password falls back to a scrambled profile copy.
        if (clear.empty() ? keyring->clear(address) : keyring->store(address, clear))
            return {};
    }
    return PasswordScramble(password);
}

bool writeMailPassword(Profile& profile, const StringSetting& setting, const std::string& address,
                       std::string_view password, SecretStore* keyring) {
    return setting.write(profile, keepMailPassword(address, password, keyring));
}

void forgetLeftMailboxes(const std::vector<std::string>& before, const std::vector<std::string>& after,
                         SecretStore* keyring) {
    if (!keyringAnswers(keyring))
        return;
    // Empty addresses are skipped, since a slot without a mailbox has no keyring entry.
    for (const std::string& address : before)
        if (!address.empty() && std::find(after.begin(), after.end(), address) == after.end())
            keyring->clear(address);
}

namespace {

struct MailboxSlot {
    const StringSetting& address;
    const StringSetting& tlsNote;
};
const MailboxSlot kSlots[] = {{settings::Pop3Server1, settings::TlsMailbox1},
                              {settings::Pop3Server2, settings::TlsMailbox2}};

}  // namespace

bool mailServerOfferedTls(const Profile& profile, const std::string& address) {
    if (address.empty())
        return false;
    for (const MailboxSlot& slot : kSlots)
        if (slot.tlsNote.read(profile) == address)
            return true;
    return false;
}

void noteMailServerOfferedTls(Profile& profile, const std::string& address) {
    if (address.empty())
        return;
    for (const MailboxSlot& slot : kSlots)
        if (slot.address.read(profile) == address && slot.tlsNote.read(profile) != address)
            slot.tlsNote.write(profile, address);
}

void forgetMailServerTls(Profile& profile, const std::string& address) {
    for (const MailboxSlot& slot : kSlots)
        if (!address.empty() && slot.tlsNote.read(profile) == address)
            slot.tlsNote.write(profile, "");
}

std::string keptTlsNote(const Profile& profile, const std::string& address) {
    return mailServerOfferedTls(profile, address) ? address : std::string();
}

MailCheckRequest readMailCheckRequest(Profile& profile, SecretStore* keyring) {
    MailCheckRequest request;
    const std::string first = settings::Pop3Server1.read(profile);
    request.first = {first, readMailPassword(profile, settings::Password1, first, keyring),
                     mailServerOfferedTls(profile, first)};
    // Mailbox 2 keeps an empty address unless Use2Pop3Servers is on.
    if (settings::Use2Pop3Servers.read(profile) == settings::kOn) {
        const std::string second = settings::Pop3Server2.read(profile);
        request.second = {second, readMailPassword(profile, settings::Password2, second, keyring),
                          mailServerOfferedTls(profile, second)};
    }
    request.playSound = settings::PlayMailSound.read(profile) == settings::kOn;
    return request;
}

// Computed in long long; for example, 120 minutes gives 7200000 ms.
long long mailCheckPeriodMs(int minutes) { return static_cast<long long>(minutes) * 60 * 1000; }

}  // namespace quorvel
