#include "core/mail/MailProfile.h"

#include "core/mail/PasswordScramble.h"

namespace quorvel {

std::string readMailPassword(const Profile& profile, const StringSetting& setting) {
    return PasswordUnscramble(setting.read(profile));
}

bool writeMailPassword(Profile& profile, const StringSetting& setting, std::string_view password) {
    return setting.write(profile, PasswordScramble(password));
}

MailCheckRequest readMailCheckRequest(const Profile& profile) {
    MailCheckRequest request;
    request.first = {settings::Pop3Server1.read(profile), readMailPassword(profile, settings::Password1)};
    if (settings::Use2Pop3Servers.read(profile) == settings::kOn)
        request.second = {settings::Pop3Server2.read(profile), readMailPassword(profile, settings::Password2)};
    request.playSound = settings::PlayMailSound.read(profile) == settings::kOn;
    return request;
}

long long mailCheckPeriodMs(int minutes) { return static_cast<long long>(minutes) * 60 * 1000; }

}  // namespace quorvel
