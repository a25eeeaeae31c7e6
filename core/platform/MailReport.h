#pragma once
// What a mail check hands to the user interface: its progress, for the progress window of
// a check the user started, and its results, for the tray icons and the sounds
// (mail/MailReportTexts.h says what the user is told of them).
#include <cstdint>
#include <string>

namespace quorvel {

// Tells one mail check from every other check of the process; 0 is no check.
using MailCheckId = std::uint64_t;

// The mailboxes, told apart by the identifiers of their tray icons; the error icon has one
// of its own.
namespace mailbox {
inline constexpr int First = 111;
inline constexpr int Second = 112;
inline constexpr int ErrorIcon = 113;
}  // namespace mailbox

// Result codes of a check.
namespace mailresult {
inline constexpr int PasswordRejected = 0;
inline constexpr int UserRejected = 1;
inline constexpr int BadGreeting = 2;                  // the server's greeting was not positive
inline constexpr int ConnectFailed = 3;                // also: no answer in time, or the TLS handshake failed
inline constexpr int InternalError = 4;                // no socket or TLS session could be created
inline constexpr int CertificateRefused = 5;           // the server's TLS certificate was not trusted (detail: why)
inline constexpr int FirstEmpty = 6;                   // mailbox 1 holds no message
inline constexpr int SecondEmpty = 7;                  // mailbox 2 holds no message
inline constexpr int TlsRefused = 8;                   // the server offered STLS, then refused it (detail: its words)
inline constexpr int SentUnencrypted = 9;              // the password went out unencrypted, and no other result says so
inline constexpr int TlsWithdrawn = 10;                // the server offered STLS before and not now: no password sent
inline constexpr int FirstNewMail = mailbox::First;    // mailbox 1 holds more than at its last check
inline constexpr int SecondNewMail = mailbox::Second;  // mailbox 2 likewise
}  // namespace mailresult

// Stages of a mailbox check.
namespace mailstage {
inline constexpr int Connecting = 0;
inline constexpr int Greeted = 1;
inline constexpr int UserSent = 2;
inline constexpr int UserAnswered = 3;
inline constexpr int PasswordSending = 4;
inline constexpr int PasswordAnswered = 5;
inline constexpr int StatisticsAsked = 6;
inline constexpr int StatisticsUnreadable = 8;
inline constexpr int LoginRefused = 9;
inline constexpr int ConnectFailed = 10;
inline constexpr int CountBase = 100;  // 100 + n: the mailbox holds n messages
}  // namespace mailstage

// One step of a check that reports its progress.
struct MailProgress {
    MailCheckId checkId = 0;
    int mailbox = mailbox::First;
    int stage = mailstage::Connecting;

    bool operator==(const MailProgress&) const = default;
};

// One result of a check: new mail, an empty mailbox or an error.
struct MailResult {
    int code = mailresult::ConnectFailed;
    std::string address;    // the mailbox address as the user gave it
    std::string countText;  // the number of messages in decimal, for new mail; empty otherwise
    bool playSound = false;
    MailCheckId checkId = 0;   // the check that found it
    std::string detail{};      // for a refused certificate, why it was not trusted
    bool unencrypted = false;  // the password went to the server unencrypted

    bool operator==(const MailResult&) const = default;
};

}  // namespace quorvel
