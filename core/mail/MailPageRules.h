#pragma once
// What the E-mail page and the mail icons' menu decide apart from their widgets: which
// controls the mailbox addresses and check boxes leave usable, what OK stores, which
// values it refuses, and how the checking command reads.
#include <cstddef>
#include <string>
#include <string_view>

#include "core/settings/PreferenceRules.h"

namespace quorvel::mailpage {

// Minutes between timer checks.
inline constexpr int kLowestMinutes = 1;
inline constexpr int kHighestMinutes = 120;
// The longest password a mailbox takes, in characters.
inline constexpr std::size_t kMaxPasswordCharacters = 36;

// What the page's fields and check boxes hold.
struct MailPageInput {
    std::string_view address1;
    std::string_view address2;
    bool checking = false;       // "&Check for new mail every" ticked
    bool secondMailbox = false;  // "&Secondary E-mail Address:" ticked
};

// Which controls can be used, and what the two check boxes show.
struct MailPageControls {
    // Follow address 1: without a mailbox to check there is nothing else to set.
    bool password1 = false;
    bool checkingBox = false;
    bool address2 = false;
    bool password2 = false;
    bool checkNow = false;
    // Follow the checking box as well: the period and the sound belong to timer checks.
    bool minutes = false;
    bool sound = false;
    // Needs address 2 as well.
    bool secondMailboxBox = false;
    // A box that cannot be used is cleared.
    bool checking = false;
    bool secondMailbox = false;

    bool operator==(const MailPageControls&) const = default;
};
MailPageControls mailPageControls(const MailPageInput& input);

// Whether OK stores the second mailbox as on: only with an address that can be checked.
bool storedSecondMailbox(bool ticked, std::string_view address2);
// The e-mail program as OK stores it: without leading blanks.
std::string storedMailProgram(std::string_view typed);

// The minutes field's value, or why it is refused.
inline preferences::NumberField checkMinutes(std::string_view text) {
    return preferences::checkNumber(text, kLowestMinutes, kHighestMinutes);
}
// Whether a password (UTF-8) is short enough, and how a longer one is refused, naming its
// mailbox by the label of its address.
bool passwordFits(std::string_view password);
std::string passwordRefusal(std::string_view label);

// The checking command of the mail icons' menu: what it reads, and whether it can be used
// (checking cannot start without a valid first mailbox address).
struct CheckingCommand {
    std::string_view text;
    bool enabled = true;

    bool operator==(const CheckingCommand&) const = default;
};
inline constexpr std::string_view kStopCheckingText = "&Don't check anymore";
inline constexpr std::string_view kStartCheckingText = "Start checking";
CheckingCommand checkingCommand(bool checkingEnabled, std::string_view address1);

}  // namespace quorvel::mailpage
