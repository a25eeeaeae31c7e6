#pragma once
// The check of one mailbox: one POP3 exchange that logs in, asks for the mailbox's
// statistics and logs out, telling the user interface its progress and its result. Mail
// is never downloaded.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/mail/MailConnection.h"
#include "core/platform/MailReport.h"
#include "core/platform/UiPort.h"

namespace quorvel {

// What every mailbox check of one mail check shares.
struct MailCheckContext {
    std::shared_ptr<UiPort> ui;  // the port's relay for workers
    MailCheckId checkId = 0;
    bool reportProgress = false;  // the check has a progress window
    bool playSound = false;       // results ask for their sounds
    Pop3Options options;
};

// Checks the mailbox at address (user@server[:port]) with password; mailboxId is
// mailbox::First or mailbox::Second. Reports new mail when the mailbox holds more than
// lastCount messages and an empty mailbox when it holds none; an unchanged or smaller
// count is not reported. A refused log-in, a greeting that is not positive and a
// connection that fails or falls silent are reported as errors; so is a server that sends
// lines before a command that they cannot answer (as an invalid server), and a check that
// is not over within check.options.checkLimit (as a failed connection). Returns the number
// of messages, or 0 when the statistics were not read.
//
// On a plain port the connection becomes TLS before the user name goes out wherever the
// server offers STLS; a server offering it that the check did not know of (tlsOffered false)
// is told to the port (mailTlsOffered). A server that offered it before (tlsOffered) and
// does not now gets no log-in at all (mailresult::TlsWithdrawn). Whenever the password
// does go out unencrypted, a result says so: the one the check reports anyway, or else
// mailresult::SentUnencrypted.
int CheckMailbox(const MailCheckContext& check, const std::string& address, const std::string& password, int mailboxId,
                 int lastCount, bool tlsOffered = false);

// The message count in a reply to STAT ("+OK 3 4521"), or nothing when the reply is not
// positive or has no blank. The count is the number that the
// text after "+OK " starts with, up to the reply's last blank; text that is no number
// counts 0.
std::optional<int> statMessageCount(std::string_view reply);

}  // namespace quorvel
