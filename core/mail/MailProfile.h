#pragma once
// The mail settings as a check needs them: the passwords in the clear, the mailboxes of a
// timer check and the timer's period.
#include <string>
#include <string_view>

#include "core/mail/CCheckMailThread.h"
#include "core/settings/ProfileValues.h"

namespace quorvel {

// The password that setting (settings::Password1 or Password2) holds, unscrambled.
std::string readMailPassword(const Profile& profile, const StringSetting& setting);
// Stores password scrambled into setting.
bool writeMailPassword(Profile& profile, const StringSetting& setting, std::string_view password);

// What a timer check checks: mailbox 1, mailbox 2 only while the second mailbox is on (an
// empty address otherwise), and whether to play sounds.
MailCheckRequest readMailCheckRequest(const Profile& profile);

// The period of the check timer for a number of minutes.
long long mailCheckPeriodMs(int minutes);

}  // namespace quorvel
