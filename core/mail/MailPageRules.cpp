/*
 * Rules of the E-mail page and the mail icons' menu, each computed from the typed text and ticked
 * boxes alone, with no state kept between calls.
 */
#include "core/mail/MailPageRules.h"

#include "core/mail/MailReportTexts.h"
#include "core/mail/MailboxAddress.h"

namespace quorvel::mailpage {

MailPageControls mailPageControls(const MailPageInput& input) {
    MailPageControls controls;
    const bool first = isValidMailboxAddress(input.address1);
    // Everything except the timer controls depends only on a valid first address; an invalid
    // address1 disables all controls and clears both boxes.
    controls.password1 = controls.checkingBox = controls.address2 = controls.password2 = controls.checkNow = first;
    controls.checking = first && input.checking;
    // Since checking is cleared along with its box, minutes and sound also need a valid first
    // address.
    controls.minutes = controls.sound = controls.checking;
    controls.secondMailboxBox = first && isValidMailboxAddress(input.address2);
    controls.secondMailbox = controls.secondMailboxBox && input.secondMailbox;
    return controls;
}

bool storedSecondMailbox(bool ticked, std::string_view address2) { return ticked && isValidMailboxAddress(address2); }

std::string storedMailProgram(std::string_view typed) {
    const auto first = typed.find_first_not_of(" \t");
    // Empty or all-blank text stores an empty string; trailing blanks are kept.
    return first == std::string_view::npos ? std::string() : std::string(typed.substr(first));
}

bool passwordFits(std::string_view password) {
    // Fits exactly when cutting to kMaxPasswordCharacters characters drops nothing, so the limit
    // counts characters as cutToCharacters does, not bytes.
    return cutToCharacters(password, kMaxPasswordCharacters).size() == password.size();
}

std::string passwordRefusal(std::string_view label) {
    std::string text;
    for (std::size_t i = 0; i < label.size(); ++i) {
        // Drops each "&" that marks a mnemonic: "&Primary" reads "Primary" and "A&&B" reads "A&B";
        // a trailing "&" is kept.
        if (label[i] == '&' && i + 1 < label.size())
            ++i;  // "&&" stands for one "&"
        text += label[i];
    }
    return text + "\r\nThe password has at most " + std::to_string(kMaxPasswordCharacters) + " characters.";
}

CheckingCommand checkingCommand(bool checkingEnabled, std::string_view address1) {
    // Stopping can always be chosen; starting needs a valid first address.
    if (checkingEnabled)
        return {kStopCheckingText, true};
    return {kStartCheckingText, isValidMailboxAddress(address1)};
}

}  // namespace quorvel::mailpage
