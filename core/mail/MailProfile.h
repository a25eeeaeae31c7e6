#pragma once
// The mail settings as a check needs them: the passwords in the clear, the mailboxes of a
// timer check and the timer's period.
//
// Where a keyring answers, the passwords live there, found by the mailbox's address, and
// the profile's value is empty; a password the profile still holds (kept before, or while
// no keyring answered) moves into the keyring the first time it is read. Without a keyring
// the profile keeps it scrambled.
#include <string>
#include <string_view>
#include <vector>

#include "core/mail/CCheckMailThread.h"
#include "core/platform/SecretStore.h"
#include "core/settings/ProfileValues.h"

namespace quorvel {

// The password that setting (settings::Password1 or Password2) holds, unscrambled.
std::string readMailPassword(const Profile& profile, const StringSetting& setting);
// Stores password scrambled into setting.
bool writeMailPassword(Profile& profile, const StringSetting& setting, std::string_view password);

// The password of the mailbox at address, from the keyring (none: the profile alone).
std::string readMailPassword(Profile& profile, const StringSetting& setting, const std::string& address,
                             SecretStore* keyring);
// Keeps the password of the mailbox at address in the keyring where it can take it; returns
// what the profile is to hold then: empty, or else the password scrambled. A slot without
// an address holds no mailbox, and no password is kept for it anywhere (empty).
std::string keepMailPassword(const std::string& address, std::string_view password, SecretStore* keyring);
// Keeps the password of the mailbox at address in the keyring, or scrambled in the profile
// where the keyring cannot take it.
bool writeMailPassword(Profile& profile, const StringSetting& setting, const std::string& address,
                       std::string_view password, SecretStore* keyring);
// Whether the passwords go into a keyring: one is given and answers.
bool keyringAnswers(SecretStore* keyring);
// The mailboxes were at the addresses before and are at after now: the keyring forgets the
// password of every address no longer among them, so a mailbox given up leaves no password
// behind.
void forgetLeftMailboxes(const std::vector<std::string>& before, const std::vector<std::string>& after,
                         SecretStore* keyring);

// Whether the server of the mailbox at address offered STLS at an earlier check, as the
// profile notes it for either slot.
bool mailServerOfferedTls(const Profile& profile, const std::string& address);
// Notes for each slot whose mailbox is at address that its server offered STLS.
void noteMailServerOfferedTls(Profile& profile, const std::string& address);
// Forgets that the server of the mailbox at address offered STLS: the user agreed to send
// its password unencrypted.
void forgetMailServerTls(Profile& profile, const std::string& address);
// What slot i's note is to hold once the slot's mailbox is at address: the address where
// its server is known to have offered STLS (noted in either slot before), else empty.
std::string keptTlsNote(const Profile& profile, const std::string& address);

// What a timer check checks: mailbox 1, mailbox 2 only while the second mailbox is on (an
// empty address otherwise), and whether to play sounds.
MailCheckRequest readMailCheckRequest(Profile& profile, SecretStore* keyring);

// The period of the check timer for a number of minutes.
long long mailCheckPeriodMs(int minutes);

}  // namespace quorvel
