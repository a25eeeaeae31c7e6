// The mail check against a scripted POP3 server on loopback: what it sends, what it
// reports at each reply, and how it copes with what a real server would not do (a refusing
// greeting, a bare "+OK" to STAT, replies one byte at a time, silence, endless lines).
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "core/mail/CCheckMailThread.h"
#include "core/mail/CheckMailbox.h"
#include "core/platform/Socket.h"
#include "core/platform/WorkerThread.h"
#include "support/MailboxPort.h"
#include "support/RecordingUiPort.h"

using namespace std::chrono_literals;

namespace quorvel {
namespace {

using test::RecordingUiPort;
using SteadyClock = std::chrono::steady_clock;

constexpr long long kServerWaitMs = 10000;  // the fake server never waits longer for anything
// How long a silent server holds the connection: far beyond any time-out a check is given
// here, so that the check is the one to hang up.
constexpr long long kSilentHoldMs = 120000;

// A POP3 server on 127.0.0.1 that follows a script. It serves one connection: sends its
// greeting, answers each command by the command's word, and records every command line.
// Its port is one that a mailbox address can name.
class FakePop3Server {
public:
    struct Script {
        std::string greeting = "+OK fake server ready\r\n";
        std::map<std::string, std::string> replies = {
            {"USER", "+OK\r\n"}, {"PASS", "+OK logged in\r\n"}, {"STAT", "+OK 3 4521\r\n"}, {"QUIT", "+OK bye\r\n"}};
        bool oneByteAtATime = false;
        // Each reply, the greeting included, is sent this long after the server could send it.
        std::chrono::milliseconds replyDelay{0};
        // From this point on the server answers nothing: "greeting" (at once) or a command word.
        std::string silentFrom;
        // Called with each command word before it is answered.
        std::function<void(const std::string&)> onCommand;
    };

    explicit FakePop3Server(Script script) : m_script(std::move(script)), m_listener(test::listenOnMailboxPort()) {
        EXPECT_TRUE(m_listener.valid()) << "no free port for the server";
        if (m_listener.valid())
            m_thread = std::thread([this] { serve(); });
    }
    ~FakePop3Server() { stop(); }

    int port() const { return m_listener.localPort(); }
    std::string address(const std::string& user = "alice") const {
        return user + "@127.0.0.1:" + std::to_string(port());
    }
    // Every command line received, without its line end, once the connection is over.
    std::vector<std::string> commands() {
        stop();
        return m_commands;
    }
    // Whether the client hung up while the server waited for it, before the server gave up.
    bool clientHungUp() {
        stop();
        return m_clientHungUp;
    }

private:
    void stop() {
        m_listener.shutdownBoth();
        if (m_thread.joinable())
            m_thread.join();
    }

    void send(const Socket& peer, const std::string& text) const {
        std::this_thread::sleep_for(m_script.replyDelay);
        if (!m_script.oneByteAtATime) {
            peer.sendAll(text.data(), text.size(), kServerWaitMs);
            return;
        }
        for (const char c : text) {
            peer.sendAll(&c, 1, kServerWaitMs);
            std::this_thread::sleep_for(1ms);  // lets every byte travel in a segment of its own
        }
    }

    // Waits until the client hangs up, reading and dropping whatever it still sends.
    void waitForHangUp(const Socket& peer) {
        char buffer[256];
        const auto end = SteadyClock::now() + std::chrono::milliseconds(kSilentHoldMs);
        bool timedOut = false;
        while (SteadyClock::now() < end) {
            if (peer.receive(buffer, sizeof buffer, kSilentHoldMs, &timedOut) <= 0) {
                m_clientHungUp = !timedOut;
                return;
            }
        }
    }

    void serve() {
        const Socket peer = m_listener.accept(kServerWaitMs);
        if (!peer.valid())
            return;
        const int on = 1;
        ::setsockopt(peer.fd(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (m_script.silentFrom == "greeting")
            return waitForHangUp(peer);
        send(peer, m_script.greeting);
        std::string pending;
        for (int lines = 0; lines < 20; ++lines) {
            std::size_t lineFeed;
            char buffer[256];
            while ((lineFeed = pending.find('\n')) == std::string::npos) {
                bool timedOut = false;
                const long long got = peer.receive(buffer, sizeof buffer, kServerWaitMs, &timedOut);
                if (got <= 0) {
                    m_clientHungUp = !timedOut;
                    return;
                }
                pending.append(buffer, static_cast<std::size_t>(got));
            }
            std::string line = pending.substr(0, lineFeed);
            pending.erase(0, lineFeed + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            m_commands.push_back(line);
            const std::string word = line.substr(0, line.find(' '));
            if (m_script.onCommand)
                m_script.onCommand(word);
            if (word == m_script.silentFrom)
                return waitForHangUp(peer);
            const auto reply = m_script.replies.find(word);
            send(peer, reply == m_script.replies.end() ? "-ERR unknown command\r\n" : reply->second);
            if (word == "QUIT")
                return;
        }
    }

    const Script m_script;
    Socket m_listener;
    std::vector<std::string> m_commands;  // written by the server thread only until it is joined
    bool m_clientHungUp = false;          // likewise
    std::thread m_thread;
};

// What one mailbox check told the user interface.
struct Outcome {
    int count = -1;
    std::vector<int> stages;
    std::vector<MailResult> results;
};

Pop3Options quickOptions() {
    Pop3Options options;
    options.timeout = 500ms;  // short, so that silence is found out quickly
    return options;
}

constexpr MailCheckId kCheckId = 7;

Outcome checkMailbox(const std::string& address, const std::string& password = "pw", int lastCount = 0,
                     int mailboxId = mailbox::First, const Pop3Options& options = quickOptions()) {
    RecordingUiPort ui;
    const MailCheckContext check{ui.forWorkers(), kCheckId, true, true, options};
    Outcome outcome;
    outcome.count = CheckMailbox(check, address, password, mailboxId, lastCount);
    for (const MailProgress& progress : ui.mailProgressReports()) {
        EXPECT_EQ(progress.checkId, kCheckId);
        EXPECT_EQ(progress.mailbox, mailboxId);
        outcome.stages.push_back(progress.stage);
    }
    outcome.results = ui.mailResults();
    return outcome;
}

// A result; passwordInClear: the password went out unencrypted before it.
MailResult result(int code, const std::string& address, const std::string& countText = {},
                  bool passwordInClear = false) {
    MailResult made{code, address, countText, true, kCheckId};
    made.unencrypted = passwordInClear;
    return made;
}

const std::vector<int> kLoggedIn = {0, 1, 2, 3, 4, 5, 6};
std::vector<int> loggedInThen(int stage) {
    std::vector<int> stages = kLoggedIn;
    stages.push_back(stage);
    return stages;
}
const std::vector<std::string> kFullExchange = {"CAPA", "USER alice", "PASS pw", "STAT", "QUIT"};

struct StatCase {
    const char* name;
    const char* reply;
    int count;
    int lastStage;
    std::vector<MailResult> results;  // address and count text filled in by the test
};
std::ostream& operator<<(std::ostream& out, const StatCase& c) { return out << c.name; }

class StatisticsFromServer : public testing::TestWithParam<StatCase> {};

TEST_P(StatisticsFromServer, AreCountedReportedAndFollowedByQuit) {
    FakePop3Server::Script script;
    script.replies["STAT"] = GetParam().reply;
    FakePop3Server server(script);
    const Outcome outcome = checkMailbox(server.address());
    EXPECT_EQ(outcome.count, GetParam().count);
    EXPECT_EQ(outcome.stages, loggedInThen(GetParam().lastStage));
    std::vector<MailResult> expected = GetParam().results;
    for (MailResult& r : expected) {
        r.address = server.address();
        r.checkId = kCheckId;
        r.unencrypted = true;
    }
    EXPECT_EQ(outcome.results, expected);
    EXPECT_EQ(server.commands(), kFullExchange);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, StatisticsFromServer,
    testing::Values(StatCase{"CountAndSize", "+OK 3 4521\r\n", 3, 103, {{111, "", "3", true}}},
                    StatCase{"EmptySize", "+OK 12 0\r\n", 12, 112, {{111, "", "12", true}}},
                    // An emptied mailbox's icon goes: another result says
                    // that the password went unencrypted.
                    StatCase{"EmptyMailbox", "+OK 0 0\r\n", 0, 100, {{6, "", "", true}, {9, "", "", true}}},
                    // Neither says how many messages wait, so nothing but the
                    // unencrypted password is reported.
                    StatCase{"BarePositive", "+OK\r\n", 0, 8, {{9, "", "", true}}},
                    StatCase{"Refused", "-ERR mailbox in use by another session\r\n", 0, 8, {{9, "", "", true}}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(MailCheck, NegativeGreetingIsReportedAndStillSendsQuit) {
    FakePop3Server::Script script;
    script.greeting = "-ERR too many connections\r\n";
    FakePop3Server server(script);
    const Outcome outcome = checkMailbox(server.address());
    EXPECT_EQ(outcome.count, 0);
    EXPECT_EQ(outcome.stages, (std::vector<int>{0, 1}));
    EXPECT_EQ(outcome.results, (std::vector<MailResult>{result(2, server.address())}));
    EXPECT_EQ(server.commands(), (std::vector<std::string>{"QUIT"}));
}

TEST(MailCheck, RefusedUserOrPasswordIsReportedAndLogsOut) {
    {
        FakePop3Server::Script script;
        script.replies["USER"] = "-ERR no such user\r\n";
        FakePop3Server server(script);
        const Outcome outcome = checkMailbox(server.address());
        EXPECT_EQ(outcome.stages, (std::vector<int>{0, 1, 2, 3, 9}));
        EXPECT_EQ(outcome.results, (std::vector<MailResult>{result(1, server.address())}));
        EXPECT_EQ(server.commands(), (std::vector<std::string>{"CAPA", "USER alice", "QUIT"}));
    }
    {
        FakePop3Server::Script script;
        script.replies["PASS"] = "-ERR [AUTH] Authentication failed.\r\n";
        FakePop3Server server(script);
        const Outcome outcome = checkMailbox(server.address(), "wrong");
        EXPECT_EQ(outcome.count, 0);
        EXPECT_EQ(outcome.stages, (std::vector<int>{0, 1, 2, 3, 4, 5, 9}));
        EXPECT_EQ(outcome.results, (std::vector<MailResult>{result(0, server.address(), {}, true)}));
        EXPECT_EQ(server.commands(), (std::vector<std::string>{"CAPA", "USER alice", "PASS wrong", "QUIT"}));
    }
}

TEST(MailCheck, RepliesArrivingOneByteAtATimeAreReadWhole) {
    FakePop3Server::Script script;
    script.oneByteAtATime = true;
    FakePop3Server server(script);
    const Outcome outcome = checkMailbox(server.address());
    EXPECT_EQ(outcome.count, 3);
    EXPECT_EQ(outcome.stages, loggedInThen(103));
    EXPECT_EQ(outcome.results, (std::vector<MailResult>{result(111, server.address(), "3", true)}));
    EXPECT_EQ(server.commands(), kFullExchange);
}

TEST(MailCheck, SilentServerCountsAsFailedConnection) {
    // Once the password went out, the result says it went unencrypted.
    const std::tuple<const char*, std::vector<int>, bool> cases[] = {
        {"greeting", {0, 10}, false},
        {"CAPA", {0, 1, 2, 10}, false},
        {"USER", {0, 1, 2, 10}, false},
        {"PASS", {0, 1, 2, 3, 4, 10}, true},
        {"STAT", {0, 1, 2, 3, 4, 5, 6, 10}, true},
    };
    for (const auto& [silentFrom, stages, passwordSent] : cases) {
        SCOPED_TRACE(silentFrom);
        FakePop3Server::Script script;
        script.silentFrom = silentFrom;
        FakePop3Server server(script);
        const Outcome outcome = checkMailbox(server.address());
        EXPECT_TRUE(server.clientHungUp()) << "the check waited until the server gave up";
        EXPECT_EQ(outcome.count, 0);
        EXPECT_EQ(outcome.stages, stages);
        EXPECT_EQ(outcome.results, (std::vector<MailResult>{result(3, server.address(), {}, passwordSent)}));
        // Nobody is left to log out from.
        for (const std::string& command : server.commands())
            EXPECT_NE(command, "QUIT");
    }
}

// Every reply comes within the limit of its step (here beyond any wait), but the steps
// together take longer than one check may: the check gives up, and not before its limit.
TEST(MailCheck, ServerSlowAtEveryStepIsCutOffWhenTheCheckRunsOutOfTime) {
    FakePop3Server::Script script;
    script.replyDelay = 600ms;
    FakePop3Server server(script);
    Pop3Options options;
    options.timeout = 600s;
    options.checkLimit = 1500ms;
    const auto start = SteadyClock::now();
    const Outcome outcome = checkMailbox(server.address(), "pw", 0, mailbox::First, options);
    // Waits are counted in whole milliseconds, cut down at each step.
    EXPECT_GE(SteadyClock::now() - start + 20ms, options.checkLimit);
    EXPECT_EQ(outcome.count, 0);
    ASSERT_FALSE(outcome.stages.empty());
    EXPECT_EQ(outcome.stages.back(), mailstage::ConnectFailed);
    EXPECT_EQ(outcome.results, (std::vector<MailResult>{result(3, server.address())}));
}

// Lines that were there before a command was sent answer no command of this check; taken
// as replies they would shift every later reply by one, and STAT would be answered by
// whatever the server sent before.
TEST(MailCheck, LinesSentBeforeTheCommandAreAnErrorNotItsReply) {
    const struct {
        const char* name;
        const char* greeting;
        const char* userReply;
        std::vector<int> stages;
        std::vector<std::string> commands;
    } cases[] = {
        {"after the greeting", "+OK ready\r\n+OK\r\n+OK\r\n+OK 0 0\r\n", "+OK\r\n", {0, 1, 2, 10}, {"QUIT"}},
        {"after a reply", "+OK ready\r\n", "+OK\r\n+OK 0 0\r\n", {0, 1, 2, 3, 4, 10}, {"CAPA", "USER alice", "QUIT"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePop3Server::Script script;
        script.greeting = c.greeting;
        script.replies["USER"] = c.userReply;
        FakePop3Server server(script);
        const Outcome outcome = checkMailbox(server.address());
        EXPECT_EQ(outcome.count, 0);
        EXPECT_EQ(outcome.stages, c.stages);
        EXPECT_EQ(outcome.results, (std::vector<MailResult>{result(2, server.address())}));
        EXPECT_EQ(server.commands(), c.commands);
    }
}

// Whatever the count, a password sent unencrypted is told: with the new mail, or else in a
// result of its own.
TEST(MailCheck, CountNotAboveTheLastIsNotReportedAndNoneEmptiesTheMailbox) {
    const struct {
        const char* name;
        const char* stat;
        int lastCount;
        int mailboxId;
        std::vector<MailResult> results;
    } cases[] = {
        {"unchanged", "+OK 3 4521\r\n", 3, mailbox::First, {{9, "", "", true}}},
        {"fewer", "+OK 3 4521\r\n", 5, mailbox::First, {{9, "", "", true}}},
        {"more", "+OK 3 4521\r\n", 2, mailbox::First, {{111, "", "3", true}}},
        {"more in the second", "+OK 4 4521\r\n", 2, mailbox::Second, {{112, "", "4", true}}},
        {"none in the first", "+OK 0 0\r\n", 3, mailbox::First, {{6, "", "", true}, {9, "", "", true}}},
        {"none in the second", "+OK 0 0\r\n", 3, mailbox::Second, {{7, "", "", true}, {9, "", "", true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePop3Server::Script script;
        script.replies["STAT"] = c.stat;
        FakePop3Server server(script);
        const Outcome outcome = checkMailbox(server.address(), "pw", c.lastCount, c.mailboxId);
        std::vector<MailResult> expected = c.results;
        for (MailResult& r : expected) {
            r.address = server.address();
            r.checkId = kCheckId;
            r.unencrypted = true;
        }
        EXPECT_EQ(outcome.results, expected);
    }
}

TEST(MailCheck, NoServerListeningIsFailedConnection) {
    int port = 0;
    {
        const Socket probe = test::listenOnMailboxPort();
        port = probe.localPort();
    }
    const std::string address = "alice@127.0.0.1:" + std::to_string(port);
    const Outcome outcome = checkMailbox(address);
    EXPECT_EQ(outcome.count, 0);
    EXPECT_EQ(outcome.stages, (std::vector<int>{0, 10}));
    EXPECT_EQ(outcome.results, (std::vector<MailResult>{result(3, address)}));
}

TEST(MailCheck, EndlessReplyLineIsCutAndTakenAsNotPositive) {
    FakePop3Server::Script script;
    script.greeting = "+OK " + std::string(3 * 4096, 'x') + "\r\n";
    FakePop3Server server(script);
    const Outcome outcome = checkMailbox(server.address());
    // The first 4 KiB start with "+OK" yet are no whole reply.
    EXPECT_EQ(outcome.results, (std::vector<MailResult>{result(2, server.address())}));
    EXPECT_EQ(server.commands(), (std::vector<std::string>{"QUIT"}));
}

TEST(MailCheck, LoginHoldingALineBreakIsNeverSent) {
    {
        FakePop3Server server({});
        const Outcome outcome = checkMailbox(server.address(), "pw\r\nDELE 1");
        EXPECT_EQ(outcome.results, (std::vector<MailResult>{result(0, server.address())}));
        EXPECT_EQ(server.commands(), (std::vector<std::string>{"CAPA", "USER alice", "QUIT"}));
    }
    {
        FakePop3Server server({});
        const std::string address = "alice\nDELE 1@127.0.0.1:" + std::to_string(server.port());
        const Outcome outcome = checkMailbox(address);
        EXPECT_EQ(outcome.results, (std::vector<MailResult>{result(1, address)}));
        EXPECT_EQ(server.commands(), (std::vector<std::string>{"CAPA", "QUIT"}));
    }
}

TEST(MailCheck, TlsPortWithoutTlsServerIsFailedConnection) {
    // One server never speaks, the other speaks POP3 in the clear where TLS is due.
    for (const char* silentFrom : {"greeting", ""}) {
        SCOPED_TRACE(silentFrom);
        FakePop3Server::Script script;
        script.silentFrom = silentFrom;
        FakePop3Server server(script);
        Pop3Options options = quickOptions();
        options.tlsPort = server.port();
        const Outcome outcome = checkMailbox(server.address(), "pw", 0, mailbox::First, options);
        EXPECT_TRUE(server.clientHungUp()) << "the check waited until the server gave up";
        EXPECT_EQ(outcome.stages, (std::vector<int>{0, 10}));
        EXPECT_EQ(outcome.results, (std::vector<MailResult>{result(3, server.address())}));
        for (const std::string& command : server.commands())
            EXPECT_EQ(command.find("USER"), std::string::npos);
    }
}

// On a plain port the check asks for the server's capabilities before the user name. A
// server without STLS (or one that knows no CAPA) is logged in to as before, and the result
// says the password went unencrypted; once STLS is offered, nothing goes out in plain text
// unless the connection became TLS.
TEST(MailCheck, StlsIsNegotiatedBeforeTheUserName) {
    const std::string endlessList = "+OK\r\n" + [] {
        std::string lines;
        for (int i = 0; i < 120; ++i)
            lines += "X-CAPABILITY-" + std::to_string(i) + "\r\n";
        return lines;
    }();
    const struct {
        const char* name;
        const char* capa;  // nullptr: CAPA is an unknown command
        const char* stls;
        std::vector<int> stages;
        int code;
        bool unencrypted;
        std::vector<std::string> commands;
        const char* detail;
    } cases[] = {
        {"no CAPA", nullptr, nullptr, loggedInThen(103), 111, true, kFullExchange, ""},
        {"no STLS among the capabilities", "+OK Capability list follows\r\nTOP\r\nUSER\r\nSASL PLAIN\r\n.\r\n", nullptr,
         loggedInThen(103), 111, true, kFullExchange, ""},
        // The server's words say why, as text: what is no printable character shows as "?".
        {"STLS refused",
         "+OK\r\nUSER\r\nSTLS\r\n.\r\n",
         "-ERR not now \x1b[2J\xff\r\n",
         {0, 1, 2},
         mailresult::TlsRefused,
         false,
         {"CAPA", "STLS", "QUIT"},
         "not now ?[2J?"},
        {"handshake fails",
         "+OK\r\nstls\r\n.\r\n",
         "+OK Begin TLS negotiation\r\n",
         {0, 1, 2, 10},
         mailresult::ConnectFailed,
         false,
         {},
         ""},
        {"bytes after the yes",
         "+OK\r\nSTLS\r\n.\r\n",
         "+OK Begin TLS\r\n+OK injected\r\n",
         {0, 1, 2, 10},
         mailresult::BadGreeting,
         false,
         {"CAPA", "STLS", "QUIT"},
         ""},
        {"list without end",
         endlessList.c_str(),
         nullptr,
         {0, 1, 2, 10},
         mailresult::BadGreeting,
         false,
         {"CAPA", "QUIT"},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePop3Server::Script script;
        if (c.capa)
            script.replies["CAPA"] = c.capa;
        if (c.stls)
            script.replies["STLS"] = c.stls;
        FakePop3Server server(script);
        const Outcome outcome = checkMailbox(server.address());
        EXPECT_EQ(outcome.stages, c.stages);
        MailResult expected = result(c.code, server.address(), c.code == 111 ? "3" : "", c.unencrypted);
        expected.detail = c.detail;
        EXPECT_EQ(outcome.results, std::vector<MailResult>{expected});
        const std::vector<std::string> commands = server.commands();
        if (!c.commands.empty()) {
            EXPECT_EQ(commands, c.commands);
            continue;
        }
        // The handshake's bytes reach this server as lines of their own; no log-in among them.
        ASSERT_GE(commands.size(), 2u);
        EXPECT_EQ(commands[1], "STLS");
        for (const std::string& command : commands)
            EXPECT_TRUE(command.rfind("USER", 0) != 0 && command.rfind("PASS", 0) != 0) << command;
    }
}

// A server that offered STLS once is remembered (the port is told, once); one that offered it
// at an earlier check and does not now may have someone in between who took the offer out:
// it gets neither the user name nor the password, and the result says why. A server not
// known to have offered it is logged in to as before.
TEST(MailCheck, ServerThatOfferedStlsBeforeGetsNoLogInWithoutIt) {
    const char* const withStls = "+OK\r\nUSER\r\nSTLS\r\n.\r\n";
    const char* const withoutStls = "+OK\r\nUSER\r\nTOP\r\n.\r\n";
    const struct {
        const char* name;
        const char* capa;  // nullptr: CAPA is an unknown command
        bool offeredBefore;
        int code;
        std::vector<std::string> commands;
        bool toldOffered;
    } cases[] = {
        {"offered now, not known", withStls, false, mailresult::TlsRefused, {"CAPA", "STLS", "QUIT"}, true},
        {"offered now and before", withStls, true, mailresult::TlsRefused, {"CAPA", "STLS", "QUIT"}, false},
        {"taken out of the list", withoutStls, true, mailresult::TlsWithdrawn, {"CAPA", "QUIT"}, false},
        {"no list any more", nullptr, true, mailresult::TlsWithdrawn, {"CAPA", "QUIT"}, false},
        {"never offered", withoutStls, false, mailresult::FirstNewMail, kFullExchange, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakePop3Server::Script script;
        if (c.capa)
            script.replies["CAPA"] = c.capa;
        script.replies["STLS"] = "-ERR not now\r\n";
        FakePop3Server server(script);
        RecordingUiPort ui;
        const MailCheckContext check{ui.forWorkers(), kCheckId, true, true, quickOptions()};
        CheckMailbox(check, server.address(), "pw", mailbox::First, 0, c.offeredBefore);
        const std::vector<MailResult> results = ui.mailResults();
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].code, c.code);
        EXPECT_EQ(results[0].unencrypted, c.code == mailresult::FirstNewMail);
        EXPECT_EQ(server.commands(), c.commands);
        EXPECT_EQ(ui.tlsOfferedMailboxes(),
                  c.toldOffered ? std::vector<std::string>{server.address()} : std::vector<std::string>{});
    }
}

TEST(MailCheck, NoSocketLeftIsAnInternalError) {
    FakePop3Server server({});
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &previous), 0);
    rlimit none = previous;
    none.rlim_cur = 0;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    const Outcome outcome = checkMailbox(server.address());
    ::setrlimit(RLIMIT_NOFILE, &previous);
    EXPECT_EQ(outcome.stages, (std::vector<int>{0}));
    EXPECT_EQ(outcome.results, (std::vector<MailResult>{result(4, server.address())}));
}

class MailCheckThread : public testing::Test {
protected:
    void TearDown() override { EXPECT_TRUE(WorkerThread::waitForAll(20000)) << "a mail check did not end"; }

    // Starts a check and waits for its end; its id.
    MailCheckId runCheck(MailCheckRequest request, std::shared_ptr<MailProgressWindow> window) {
        auto* check = new CCheckMailThread(m_ui, m_counts, std::move(request), std::move(window), quickOptions());
        const MailCheckId id = check->checkId();
        EXPECT_TRUE(check->start());
        EXPECT_TRUE(m_ui.waitForMailCheckEnded(id, 20s));
        return id;
    }

    RecordingUiPort m_ui;
    std::shared_ptr<LastMailCounts> m_counts = std::make_shared<LastMailCounts>();
};

TEST_F(MailCheckThread, StopEndsACheckWaitingForASilentServer) {
    std::atomic<bool> asked{false};
    FakePop3Server::Script script;
    script.silentFrom = "STAT";
    script.onCommand = [&asked](const std::string& word) { asked = asked || word == "STAT"; };
    FakePop3Server first(script);
    FakePop3Server second({});
    m_counts->set(mailbox::First, first.address(), 2);
    Pop3Options patient;
    patient.timeout = 300s;
    patient.checkLimit = 600s;
    auto* check = new CCheckMailThread(m_ui, m_counts, {{first.address(), "pw"}, {second.address("bob"), "pw2"}, false},
                                       nullptr, patient);
    const MailCheckId id = check->checkId();
    ASSERT_TRUE(check->start());
    for (int i = 0; i < 2000 && !asked; ++i)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(asked) << "the check did not reach the statistics";

    EXPECT_TRUE(WorkerThread::stopAll(20000)) << "the stopped check went on waiting";
    EXPECT_EQ(m_ui.endedMailChecks(), std::vector<MailCheckId>{id});
    EXPECT_TRUE(second.commands().empty()) << "the second mailbox was checked after the stop";
    EXPECT_EQ(m_counts->of(mailbox::First, first.address()), 2) << "a check cut short changed the count";
}

TEST_F(MailCheckThread, CountsOutliveTheirOwner) {
    FakePop3Server server({});
    std::weak_ptr<LastMailCounts> counts = m_counts;
    auto* check = new CCheckMailThread(m_ui, m_counts, {{server.address(), "pw"}, {}, false}, nullptr, quickOptions());
    const MailCheckId id = check->checkId();
    // The owner lets go of the counts before the check has started.
    m_counts.reset();
    ASSERT_TRUE(check->start());
    EXPECT_TRUE(m_ui.waitForMailCheckEnded(id, 20s));
    EXPECT_TRUE(WorkerThread::waitForAll(20000));
    EXPECT_TRUE(counts.expired()) << "the check kept the counts after it ended";
}

TEST_F(MailCheckThread, ChecksBothMailboxesInTurnAndKeepsTheirCounts) {
    FakePop3Server first({});
    FakePop3Server::Script script;
    script.replies["STAT"] = "+OK 12 0\r\n";
    FakePop3Server second(script);
    const MailCheckId id = runCheck({{first.address(), "pw"}, {second.address("bob"), "pw2"}, true},
                                    std::make_shared<MailProgressWindow>());

    EXPECT_EQ(m_counts->of(mailbox::First, first.address()), 3);
    EXPECT_EQ(m_counts->of(mailbox::Second, second.address("bob")), 12);
    EXPECT_EQ(m_ui.startedMailChecks(), std::vector<MailCheckId>{id});
    EXPECT_EQ(m_ui.endedMailChecks(), std::vector<MailCheckId>{id});
    EXPECT_EQ(m_ui.mailResults(), (std::vector<MailResult>{{111, first.address(), "3", true, id, {}, true},
                                                           {112, second.address("bob"), "12", true, id, {}, true}}));
    std::vector<MailProgress> expected;
    for (const int stage : loggedInThen(103))
        expected.push_back({id, mailbox::First, stage});
    for (const int stage : loggedInThen(112))
        expected.push_back({id, mailbox::Second, stage});
    EXPECT_EQ(m_ui.mailProgressReports(), expected);
    EXPECT_EQ(second.commands(), (std::vector<std::string>{"CAPA", "USER bob", "PASS pw2", "STAT", "QUIT"}));

    // The same counts again are no news. (Each server takes one connection: the same
    // mailboxes again are the ones at the new servers' addresses, as counted before.)
    FakePop3Server firstAgain({});
    FakePop3Server secondAgain(script);
    m_counts->set(mailbox::First, firstAgain.address(), 3);
    m_counts->set(mailbox::Second, secondAgain.address("bob"), 12);
    const MailCheckId again =
        runCheck({{firstAgain.address(), "pw"}, {secondAgain.address("bob"), "pw2"}, true}, nullptr);
    // Nothing but the passwords sent unencrypted.
    const std::vector<MailResult> results = m_ui.mailResults();
    ASSERT_EQ(results.size(), 4u);
    EXPECT_EQ(std::vector<MailResult>(results.begin() + 2, results.end()),
              (std::vector<MailResult>{{9, firstAgain.address(), "", true, again, {}, true},
                                       {9, secondAgain.address("bob"), "", true, again, {}, true}}));
}

TEST_F(MailCheckThread, TimerCheckReportsNoProgressAndForgetsAnAbsentSecondMailbox) {
    m_counts->set(mailbox::Second, "bob@127.0.0.1:1", 5);
    FakePop3Server server({});
    const MailCheckId id = runCheck({{server.address(), "pw"}, {}, false}, nullptr);
    EXPECT_TRUE(m_ui.mailProgressReports().empty());
    EXPECT_EQ(m_ui.mailResults(), (std::vector<MailResult>{{111, server.address(), "3", false, id, {}, true}}));
    EXPECT_EQ(m_counts->of(mailbox::First, server.address()), 3);
    EXPECT_EQ(m_counts->addressOf(mailbox::Second), "");
    EXPECT_EQ(m_counts->of(mailbox::Second, "bob@127.0.0.1:1"), 0);
}

TEST_F(MailCheckThread, WindowClosedDuringTheFirstMailboxSkipsTheSecond) {
    auto window = std::make_shared<MailProgressWindow>();
    FakePop3Server::Script script;
    script.onCommand = [window](const std::string& word) {
        if (word == "STAT")
            window->close();
    };
    FakePop3Server first(script);
    FakePop3Server second({});
    m_counts->set(mailbox::Second, second.address(), 5);
    const MailCheckId id = runCheck({{first.address(), "pw"}, {second.address(), "pw"}, false}, window);

    EXPECT_EQ(m_counts->of(mailbox::First, first.address()), 3);
    EXPECT_EQ(m_counts->of(mailbox::Second, second.address()), 5);
    EXPECT_EQ(m_ui.mailResults(), (std::vector<MailResult>{{111, first.address(), "3", false, id, {}, true}}));
    EXPECT_TRUE(second.commands().empty());
}

TEST_F(MailCheckThread, FailedCheckLeavesCountZeroSoTheNextReportsAllAgain) {
    FakePop3Server::Script script;
    script.replies["PASS"] = "-ERR [AUTH] Authentication failed.\r\n";
    FakePop3Server refusing(script);
    m_counts->set(mailbox::First, refusing.address(), 3);
    const MailCheckId refused = runCheck({{refusing.address(), "pw"}, {}, false}, nullptr);
    EXPECT_EQ(m_counts->of(mailbox::First, refusing.address()), 0);

    FakePop3Server server({});
    const MailCheckId counted = runCheck({{server.address(), "pw"}, {}, false}, nullptr);
    EXPECT_EQ(m_ui.mailResults(), (std::vector<MailResult>{{0, refusing.address(), "", false, refused, {}, true},
                                                           {111, server.address(), "3", false, counted, {}, true}}));
}

// The user gave mailbox 1 another address: the new mailbox starts from no count, so its
// mail is told even where the old one held more.
TEST_F(MailCheckThread, ChangedAddressStartsFromNoCount) {
    m_counts->set(mailbox::First, "alice@pop.example.org:11205", 12);
    FakePop3Server server({});
    const MailCheckId id = runCheck({{server.address(), "pw"}, {}, false}, nullptr);
    EXPECT_EQ(m_ui.mailResults(), (std::vector<MailResult>{{111, server.address(), "3", false, id, {}, true}}));
    EXPECT_EQ(m_counts->of(mailbox::First, server.address()), 3);
    EXPECT_EQ(m_counts->of(mailbox::First, "alice@pop.example.org:11205"), 0);
}

}  // namespace
}  // namespace quorvel
