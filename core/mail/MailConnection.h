#pragma once
// One connection to a POP3 server, plain or over TLS: reply lines read up to their line
// feed and commands written, each within a time limit, so a server that stops answering
// holds a check no longer than that.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "core/mail/MailboxAddress.h"

namespace quorvel {

// How long connecting (with the name look-up), the TLS handshake, each command and each
// reply may take.
inline constexpr std::chrono::milliseconds kMailTimeout{30000};
// How long the check of one mailbox may take in all, from connecting to logging out: a
// server that answers each step just within kMailTimeout holds it no longer than this.
inline constexpr std::chrono::milliseconds kMailCheckLimit{60000};
// The longest reply line taken; POP3 replies are far shorter.
inline constexpr std::size_t kMaxReplyLine = 4096;

struct Pop3Options {
    std::chrono::milliseconds timeout = kMailTimeout;
    std::chrono::milliseconds checkLimit = kMailCheckLimit;
    // The port on which a server speaks TLS from the first byte (tests move it).
    int tlsPort = kPop3TlsPort;
    // A PEM file of the authorities trusted for TLS; empty: the system's, where
    // SSL_CERT_FILE and SSL_CERT_DIR name others.
    std::string trustFile;
};

struct ReplyLine {
    enum class Status {
        Line,      // a whole line; text ends with its line feed
        Closed,    // the connection ended or failed first; text is what came before
        TimedOut,  // no line feed in time; text is what came
        TooLong,   // no line feed within kMaxReplyLine bytes; text is those bytes
    };
    Status status = Status::Closed;
    std::string text;
};

class MailConnection {
public:
    virtual ~MailConnection() = default;
    MailConnection(const MailConnection&) = delete;
    MailConnection& operator=(const MailConnection&) = delete;

    // The next reply line, read until its line feed within limit. Bytes after the line
    // feed stay for the next call.
    ReplyLine ReadReplyLine(std::chrono::milliseconds limit);
    // Whether bytes that no reply line has taken yet are waiting, without waiting for any.
    // Before a command is sent there must be none: anything there arrived before the
    // command and cannot be its reply.
    bool hasUnreadData();
    // Writes all of text within limit; false when the connection failed or time ran out.
    virtual bool send(std::string_view text, std::chrono::milliseconds limit) = 0;
    // Whether what goes over the connection is encrypted.
    virtual bool encrypted() const = 0;
    // Takes the plain connection over into TLS (after the server agreed to STLS), verifying
    // the server's certificate for host as a connection on the TLS port does; this
    // connection is of no further use then. Nothing on failure, with *failureCode and
    // *refusal as connectMailServer gives them; also nothing for a connection that is
    // already encrypted.
    virtual std::unique_ptr<MailConnection> startTls(const std::string& host, const Pop3Options& options,
                                                     int* failureCode, std::string* refusal) = 0;

protected:
    MailConnection() = default;
    // Reads at most size bytes, waiting at most timeoutMs: the count, 0 when the peer
    // closed, -1 on failure or time-out (*timedOut tells which).
    virtual long long receiveSome(char* buffer, std::size_t size, long long timeoutMs, bool* timedOut) = 0;

private:
    std::string m_pending;  // read past the last line's line feed
};

// Connects to the server of address: over TLS on the TLS port (995), where the server's certificate
// must be issued by a trusted authority for the server's name; plainly on any other port.
// On failure nothing is returned and *failureCode holds the mail result code:
// mailresult::ConnectFailed (no connection or no answer in time),
// mailresult::CertificateRefused (the certificate was not trusted; *refusal says why) or
// mailresult::InternalError (no socket or TLS session could be made).
std::unique_ptr<MailConnection> connectMailServer(const MailboxAddress& address, const Pop3Options& options,
                                                  int* failureCode, std::string* refusal);

}  // namespace quorvel
