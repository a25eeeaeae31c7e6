#pragma once
// What the user is told of a mail check: the tray icon, tip and sound of each result, and
// the progress window's status line at each stage.
#include <string>
#include <string_view>

#include "core/platform/MailReport.h"

namespace quorvel {

namespace mailtext {
inline constexpr std::string_view YouHave = "You have ";
inline constexpr std::string_view NewMessagesIn = " new messages in mailbox ";
inline constexpr std::string_view AuthenticationError = "Authentification error for user ";
inline constexpr std::string_view InvalidServer = "Invalid mailserver for ";
inline constexpr std::string_view CannotConnect = "Unable to connect with mailserver for user ";
inline constexpr std::string_view InternalError = "Internal TCP/IP error";
inline constexpr std::string_view CertificateOf = "The certificate of ";
inline constexpr std::string_view NotTrusted = " is not trusted: ";
inline constexpr std::string_view TlsRefused = "Mailserver refused encryption for ";
inline constexpr std::string_view ServerSaid = "The server said: ";
inline constexpr std::string_view TlsWithdrawn = "Mailserver no longer offers encryption for ";
inline constexpr std::string_view PasswordNotSent = "The password was not sent";
inline constexpr std::string_view PasswordUnencrypted = "The password was sent unencrypted";
inline constexpr std::string_view PasswordUnencryptedTo = "The password was sent unencrypted to ";

inline constexpr std::string_view Connecting = "Connecting to server ";
inline constexpr std::string_view Accepted = "Connection accepted...";
inline constexpr std::string_view Authenticating = "Authentification for user ";
inline constexpr std::string_view Checking = "Checking for new messages...";
inline constexpr std::string_view NoStatistics = "Unable to retrive new mail statistics!";
inline constexpr std::string_view ServerUnreachable = "Unable to connect with mail server ";
}  // namespace mailtext

// A tray tip holds at most this many characters; longer tips are cut, all but the one of
// a refused certificate, whose reason comes last. A result whose password went unencrypted
// says so on a line of its own after that.
inline constexpr std::size_t kMaxTrayTipCharacters = 63;

// What a result does to the tray: the icon it concerns (mailbox::First, mailbox::Second or
// mailbox::ErrorIcon), whether it shows that icon or removes it, and the tip it shows.
struct MailIconChange {
    int icon = mailbox::ErrorIcon;
    bool show = true;
    std::string tip;  // empty when the icon is removed

    bool operator==(const MailIconChange&) const = default;
};
MailIconChange mailIconChange(const MailResult& result);

enum class MailSound { None, NewMail, Error };
// The sound a result asks for: none unless the check plays sounds, and none for an empty
// mailbox or for a result that only tells of a password sent unencrypted.
MailSound mailSound(const MailResult& result);

// What a result whose server's certificate was refused says, in the tip and in the
// progress window: "The certificate of localhost:995 is not trusted: unknown authority".
std::string certificateRefusedText(const MailResult& result);

// What the progress window says of a result whose password went unencrypted; empty for
// one whose password did not.
std::string unencryptedPasswordText(const MailResult& result);

// The progress window's status line at stage for the mailbox at address.
std::string mailProgressText(int stage, std::string_view address);

// text cut after its first maxCharacters characters (UTF-8), never inside one.
std::string cutToCharacters(std::string_view text, std::size_t maxCharacters);

}  // namespace quorvel
