/*
 * Turns a check's results and stages into what the user sees and hears: the tray change with its
 * tip, the sound, and the progress window's status line. Tips are joined from fixed texts and the
 * address, then cut to kMaxTrayTipCharacters UTF-8 characters. Password notes are appended after
 * the cut, so they are never lost.
 */
#include "core/mail/MailReportTexts.h"

#include "core/mail/MailboxAddress.h"

namespace quorvel {
namespace {

bool isNewMail(int code) { return code == mailresult::FirstNewMail || code == mailresult::SecondNewMail; }
bool isEmptyMailbox(int code) { return code == mailresult::FirstEmpty || code == mailresult::SecondEmpty; }

// Unused trailing pieces default to empty views and append nothing.
std::string joined(std::string_view a, std::string_view b, std::string_view c = {}, std::string_view d = {}) {
    std::string text(a);
    text.append(b).append(c).append(d);
    return text;
}

}  // namespace

std::string cutToCharacters(std::string_view text, std::size_t maxCharacters) {
    std::size_t characters = 0;
    // The cut falls just before the lead byte of character maxCharacters+1, so continuation bytes
    // stay with their character. For example, with 2 and the bytes "a", 0xC3 0xA9, "b", the count
    // reaches 3 at "b" and "aé" comes back.
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Every byte but a continuation byte (10xxxxxx) starts a character.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && ++characters > maxCharacters)
            return std::string(text.substr(0, i));
    }
    return std::string(text);
}

std::string certificateRefusedText(const MailResult& result) {
    return joined(mailtext::CertificateOf, serverTextOf(result.address), mailtext::NotTrusted, result.detail);
}

MailIconChange mailIconChange(const MailResult& result) {
    MailIconChange change;
    // An empty mailbox removes that mailbox's icon and leaves the tip empty, so no cut is made and
    // no password note is added.
    if (isEmptyMailbox(result.code)) {
        change.icon = result.code == mailresult::SecondEmpty ? mailbox::Second : mailbox::First;
        change.show = false;
        return change;
    }
    std::string tip;
    switch (result.code) {
    case mailresult::FirstNewMail:
    case mailresult::SecondNewMail:
        // The new-mail code itself serves as the icon; error results keep the default
        // mailbox::ErrorIcon.
        change.icon = result.code;
        tip = joined(mailtext::YouHave, result.countText, mailtext::NewMessagesIn, result.address);
        break;
    case mailresult::PasswordRejected:
    case mailresult::UserRejected:
        tip = joined(mailtext::AuthenticationError, result.address, "!");
        break;
    case mailresult::BadGreeting:
        tip = joined(mailtext::InvalidServer, result.address, "!");
        break;
    case mailresult::ConnectFailed:
        tip = joined(mailtext::CannotConnect, result.address, "!");
        break;
    case mailresult::TlsRefused:
        tip = joined(mailtext::TlsRefused, result.address, "!");
        break;
    case mailresult::TlsWithdrawn:
        // Only the first line is cut, and the password-not-sent line follows it whole. The early
        // return skips the unencrypted note that the other results get.
        change.tip = cutToCharacters(joined(mailtext::TlsWithdrawn, result.address, "!"), kMaxTrayTipCharacters);
        change.tip.append("\n").append(mailtext::PasswordNotSent);
        return change;
    case mailresult::SentUnencrypted:
        change.tip = cutToCharacters(unencryptedPasswordText(result), kMaxTrayTipCharacters);
        return change;
    case mailresult::CertificateRefused:
        // Not cut: the reason comes last, and a tip that lost it would say nothing.
        change.tip = certificateRefusedText(result);
        return change;
    default:
        // Any other code, InternalError among them, reports the internal error text.
        tip = std::string(mailtext::InternalError);
        break;
    }
    change.tip = cutToCharacters(tip, kMaxTrayTipCharacters);
    // Appended after the cut, so a long address never pushes the note out.
    if (result.unencrypted)
        change.tip.append("\n").append(mailtext::PasswordUnencrypted);
    return change;
}

std::string unencryptedPasswordText(const MailResult& result) {
    return result.unencrypted ? joined(mailtext::PasswordUnencryptedTo, result.address) : std::string();
}

MailSound mailSound(const MailResult& result) {
    if (!result.playSound || isEmptyMailbox(result.code) || result.code == mailresult::SentUnencrypted)
        return MailSound::None;
    return isNewMail(result.code) ? MailSound::NewMail : MailSound::Error;
}

std::string mailProgressText(int stage, std::string_view address) {
    // An address without "@" gives an empty user name.
    const std::string user = splitMailboxAddress(address).user;
    switch (stage) {
    case mailstage::Connecting:
        return joined(mailtext::Connecting, serverTextOf(address));
    case mailstage::Greeted:
        return std::string(mailtext::Accepted);
    case mailstage::UserSent:
    case mailstage::UserAnswered:
    case mailstage::PasswordSending:
    case mailstage::PasswordAnswered:
        return joined(mailtext::Authenticating, user);
    case mailstage::StatisticsAsked:
        return std::string(mailtext::Checking);
    case mailstage::StatisticsUnreadable:
        return joined(mailtext::NoStatistics, user);
    case mailstage::LoginRefused:
        return joined(mailtext::AuthenticationError, user);
    case mailstage::ConnectFailed:
        return joined(mailtext::ServerUnreachable, serverTextOf(address));
    default:
        break;
    }
    // A stage at or above CountBase carries the count: CountBase + 3 for "u@host" reads "Mail
    // server has 3 new message(s) for u@host". Any other stage gives empty text.
    if (stage >= mailstage::CountBase)
        return "Mail server has " + std::to_string(stage - mailstage::CountBase) + " new message(s) for " +
               std::string(address);
    return {};
}

}  // namespace quorvel
