#include "core/mail/CheckMailbox.h"

#include <algorithm>
#include <chrono>

#include "core/platform/AsciiCase.h"

namespace quorvel {
namespace {

constexpr long long kMaxCount = 1000000000;  // keeps 100 + n within an int
// The most lines a list of capabilities may have; real servers send about ten.
constexpr int kMaxCapabilities = 100;

using SteadyClock = std::chrono::steady_clock;

bool isPositive(std::string_view reply) { return reply.substr(0, 3) == "+OK"; }

// What a server's refusal says, as text fit to show: the words after "-ERR", every byte
// that is no printable ASCII character made a "?", at most kMaxServerWords of them.
constexpr std::size_t kMaxServerWords = 120;
std::string serverWords(std::string_view reply) {
    while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r'))
        reply.remove_suffix(1);
    if (reply.starts_with("-ERR"))
        reply.remove_prefix(4);
    while (!reply.empty() && reply.front() == ' ')
        reply.remove_prefix(1);
    std::string words(reply.substr(0, kMaxServerWords));
    for (char& c : words)
        if (c < ' ' || c > '~')
            c = '?';
    return words;
}

// A user name or password holding a line break would end the command early and slip
// the rest to the server as a command of its own; it is never sent.
bool fitsOnOneLine(std::string_view text) { return text.find_first_of("\r\n") == std::string_view::npos; }

// One mailbox's exchange with the server.
class Pop3Exchange {
public:
    Pop3Exchange(const MailCheckContext& check, const std::string& address, int mailboxId, bool tlsOffered)
        : m_check(check),
          m_address(address),
          m_mailbox(mailboxId),
          m_tlsOffered(tlsOffered),
          m_deadline(SteadyClock::now() + check.options.checkLimit) {}

    // The exchange, and then, where the password went out unencrypted and no result said
    // so, a result that does.
    int run(const std::string& password, int lastCount) {
        const int count = exchange(password, lastCount);
        if (m_passwordInClear && !m_unencryptedTold)
            result(mailresult::SentUnencrypted);
        return count;
    }

private:
    int exchange(const std::string& password, int lastCount);

    void progress(int stage) const {
        if (m_check.reportProgress)
            m_check.ui->mailProgress({m_check.checkId, m_mailbox, stage});
    }
    void result(int code, std::string countText = {}, std::string detail = {}) {
        // An emptied mailbox's result takes its icon away: it shows no tip to say it.
        if (code != mailresult::FirstEmpty && code != mailresult::SecondEmpty)
            m_unencryptedTold = m_unencryptedTold || m_passwordInClear;
        m_check.ui->mailResult({code, m_address, std::move(countText), m_check.playSound, m_check.checkId,
                                std::move(detail), m_passwordInClear});
    }
    // What one step may take: the time limit of a step, but no more than is left of the
    // check's.
    std::chrono::milliseconds stepLimit() const {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - SteadyClock::now());
        return std::clamp(left, std::chrono::milliseconds(0), m_check.options.timeout);
    }
    // The next reply, or nothing when the connection ended or fell silent first. A line
    // cut short by the connection's end counts as the reply it is.
    std::optional<std::string> reply() {
        ReplyLine line = m_connection->ReadReplyLine(stepLimit());
        if (line.status == ReplyLine::Status::TimedOut ||
            (line.status == ReplyLine::Status::Closed && line.text.empty()))
            return std::nullopt;
        // A line too long for a POP3 reply is no positive one; what follows it is read as
        // the next reply, and the exchange then ends anyway.
        if (line.status == ReplyLine::Status::TooLong)
            return std::string();
        return std::move(line.text);
    }
    // Sends a command and reads its reply; nothing when the connection failed, or when the
    // server had sent something unasked that would be taken for the reply (m_outOfStep).
    std::optional<std::string> command(const std::string& text, bool carriesPassword = false) {
        if (m_connection->hasUnreadData()) {
            m_outOfStep = true;
            return std::nullopt;
        }
        m_passwordInClear = m_passwordInClear || (carriesPassword && !m_connection->encrypted());
        if (!m_connection->send(text, stepLimit()))
            return std::nullopt;
        return reply();
    }
    // The server stopped answering, the connection broke or the check ran out of time:
    // nothing more can be said. A server out of step with its replies is no valid server.
    int connectionLost() {
        progress(mailstage::ConnectFailed);
        if (!m_outOfStep) {
            result(mailresult::ConnectFailed);
            return 0;
        }
        result(mailresult::BadGreeting);
        logOut();
        return 0;
    }
    enum class Upgrade { Done, NotOffered, Failed };
    Upgrade upgradeToTls(const std::string& host);
    // Whether the server's capabilities (CAPA) name STLS; nothing when the connection ended.
    std::optional<bool> offersStls();

    void logOut() {
        if (m_connection->send("QUIT\r\n", stepLimit()))
            m_connection->ReadReplyLine(stepLimit());
    }

    const MailCheckContext& m_check;
    const std::string& m_address;
    const int m_mailbox;
    const bool m_tlsOffered;  // the server offered STLS at an earlier check
    const SteadyClock::time_point m_deadline;
    std::unique_ptr<MailConnection> m_connection;
    bool m_outOfStep = false;
    bool m_passwordInClear = false;  // the password went out over a plain connection
    bool m_unencryptedTold = false;  // a result shown to the user has said so
};

// A server that answers CAPA with -ERR knows no capabilities (an old server): it has no STLS.
std::optional<bool> Pop3Exchange::offersStls() {
    const std::optional<std::string> answer = command("CAPA\r\n");
    if (!answer)
        return std::nullopt;
    if (!isPositive(*answer))
        return false;
    bool stls = false;
    for (int lines = 0; lines <= kMaxCapabilities; ++lines) {
        const std::optional<std::string> line = reply();
        if (!line)
            return std::nullopt;
        std::string_view capability(*line);
        while (!capability.empty() && (capability.back() == '\n' || capability.back() == '\r'))
            capability.remove_suffix(1);
        if (capability == ".")
            return stls;
        // The capability's name is its first word, in any case.
        const std::string_view name = capability.substr(0, capability.find(' '));
        stls = stls || sameIgnoringAsciiCase(name, "STLS");
    }
    // A list without end is no answer a server gives.
    m_outOfStep = true;
    return std::nullopt;
}

// Before the user name goes out on a plain port, the connection becomes TLS where the server
// offers it. Once it is offered, nothing goes out in plain text any more: a refused STLS or
// a certificate that fails verification ends the check. A server that offered STLS at an
// earlier check and does not now may have someone in between who took the offer out: it
// gets no log-in either.
Pop3Exchange::Upgrade Pop3Exchange::upgradeToTls(const std::string& host) {
    const std::optional<bool> offered = offersStls();
    if (!offered) {
        connectionLost();
        return Upgrade::Failed;
    }
    if (!*offered) {
        if (!m_tlsOffered)
            return Upgrade::NotOffered;
        result(mailresult::TlsWithdrawn);
        logOut();
        return Upgrade::Failed;
    }
    if (!m_tlsOffered)
        m_check.ui->mailTlsOffered(m_address);
    const std::optional<std::string> answer = command("STLS\r\n");
    if (!answer) {
        connectionLost();
        return Upgrade::Failed;
    }
    if (!isPositive(*answer)) {
        result(mailresult::TlsRefused, {}, serverWords(*answer));
        logOut();
        return Upgrade::Failed;
    }
    // Bytes after the server's "yes" came before the handshake and would be read as if
    // they had come encrypted: such a server is out of step.
    if (m_connection->hasUnreadData()) {
        m_outOfStep = true;
        connectionLost();
        return Upgrade::Failed;
    }
    int failure = mailresult::ConnectFailed;
    std::string refusal;
    Pop3Options handshake = m_check.options;
    handshake.timeout = stepLimit();
    m_connection = m_connection->startTls(host, handshake, &failure, &refusal);
    if (!m_connection) {
        if (failure == mailresult::InternalError || failure == mailresult::CertificateRefused)
            result(failure, {}, std::move(refusal));
        else {
            progress(mailstage::ConnectFailed);
            result(mailresult::ConnectFailed);
        }
        return Upgrade::Failed;
    }
    return Upgrade::Done;
}

int Pop3Exchange::exchange(const std::string& password, int lastCount) {
    progress(mailstage::Connecting);
    const MailboxAddress split = splitMailboxAddress(m_address);
    int failure = mailresult::ConnectFailed;
    std::string refusal;
    Pop3Options connecting = m_check.options;
    connecting.timeout = stepLimit();
    m_connection = connectMailServer(split, connecting, &failure, &refusal);
    if (!m_connection) {
        // Errors that no stage tells: the result alone says what happened.
        if (failure == mailresult::InternalError || failure == mailresult::CertificateRefused) {
            result(failure, {}, std::move(refusal));
            return 0;
        }
        return connectionLost();
    }

    const std::optional<std::string> greeting = reply();
    if (!greeting)
        return connectionLost();
    progress(mailstage::Greeted);
    if (!isPositive(*greeting)) {
        result(mailresult::BadGreeting);
        logOut();
        return 0;
    }

    progress(mailstage::UserSent);
    if (!m_connection->encrypted() && upgradeToTls(split.server) == Upgrade::Failed)
        return 0;
    std::optional<std::string> answer;
    if (fitsOnOneLine(split.user)) {
        answer = command("USER " + split.user + "\r\n");
        if (!answer)
            return connectionLost();
    }
    progress(mailstage::UserAnswered);
    if (!answer || !isPositive(*answer)) {
        progress(mailstage::LoginRefused);
        result(mailresult::UserRejected);
        logOut();
        return 0;
    }

    progress(mailstage::PasswordSending);
    answer.reset();
    if (fitsOnOneLine(password)) {
        answer = command("PASS " + password + "\r\n", true);
        if (!answer)
            return connectionLost();
    }
    progress(mailstage::PasswordAnswered);
    if (!answer || !isPositive(*answer)) {
        progress(mailstage::LoginRefused);
        result(mailresult::PasswordRejected);
        logOut();
        return 0;
    }

    progress(mailstage::StatisticsAsked);
    answer = command("STAT\r\n");
    if (!answer)
        return connectionLost();
    const std::optional<int> count = statMessageCount(*answer);
    if (!count) {
        progress(mailstage::StatisticsUnreadable);
        logOut();
        return 0;
    }
    progress(mailstage::CountBase + *count);
    if (*count > lastCount)
        result(m_mailbox, std::to_string(*count));
    else if (*count <= 0)
        result(m_mailbox == mailbox::Second ? mailresult::SecondEmpty : mailresult::FirstEmpty);
    logOut();
    return *count;
}

}  // namespace

int CheckMailbox(const MailCheckContext& check, const std::string& address, const std::string& password, int mailboxId,
                 int lastCount, bool tlsOffered) {
    return Pop3Exchange(check, address, mailboxId, tlsOffered).run(password, lastCount);
}

std::optional<int> statMessageCount(std::string_view reply) {
    // A refusal ("-ERR ...") is no statistics, whatever its words.
    if (!isPositive(reply))
        return std::nullopt;
    const auto lastBlank = reply.rfind(' ');
    if (lastBlank == std::string_view::npos)
        return std::nullopt;
    std::string_view text = lastBlank > 4 ? reply.substr(4, lastBlank - 4) : std::string_view();
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    long long count = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            break;
        count = std::min<long long>(kMaxCount, count * 10 + (c - '0'));
    }
    return static_cast<int>(count);
}

}  // namespace quorvel
