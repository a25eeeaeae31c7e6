// The mail check against a real POP3 server: Debian's dovecot, started for these tests on
// loopback with a throw-away configuration (tests/mail/start-dovecot.sh), plain and over
// TLS with a certificate from a test authority. Where dovecot is not installed or cannot
// run, every test here is skipped and says why.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "core/mail/CCheckMailThread.h"
#include "core/mail/MailProgressSteps.h"
#include "core/mail/MailReportTexts.h"
#include "core/platform/WorkerThread.h"
#include "support/MailboxPort.h"
#include "support/RecordingUiPort.h"
#include "support/SetupRefused.h"

using namespace std::chrono_literals;

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using test::RecordingUiPort;

const std::string kScripts = QUORVEL_MAIL_SCRIPTS;

// Runs a command through the shell; its exit code, or -1 when it did not exit normally.
int run(const std::string& command) {
    const int status = std::system(command.c_str());
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

std::string readAll(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One dovecot for the tests of this process, with the users "alice" (3 messages), "carol"
// (1, and more as tests deliver them) and "empty" (none).
class Dovecot : public testing::Test {
protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/quorvel-dovecot-XXXXXX";
        if (!::mkdtemp(pattern)) {
            s_skipReason = "no temporary folder for dovecot";
            return;
        }
        s_folder = pattern;
        // A port found free may be taken before dovecot binds it: then try other ports.
        for (int attempt = 0; attempt < 3; ++attempt) {
            {
                const Socket plain = test::listenOnMailboxPort();
                const Socket tls = test::listenOnMailboxPort();
                s_plainPort = plain.localPort();
                s_tlsPort = tls.localPort();
            }
            const int code = run(quoted(kScripts + "/start-dovecot.sh") + " " + quoted(s_folder.string()) + " " +
                                 std::to_string(s_plainPort) + " " + std::to_string(s_tlsPort) + " " +
                                 std::to_string(::getpid()) + " 2>" + quoted((s_folder / "start.err").string()));
            if (code == 0) {
                s_skipReason.clear();
                return;
            }
            s_skipReason = code == 77 ? "dovecot-pop3d is not installed (scripts/install-deps.sh installs it)"
                                      : "dovecot could not start here: " + readAll(s_folder / "start.err");
            if (code == 77)
                return;
            run(quoted(kScripts + "/stop-dovecot.sh") + " " + quoted(s_folder.string()));
        }
    }

    static void TearDownTestSuite() {
        if (s_folder.empty())
            return;
        run(quoted(kScripts + "/stop-dovecot.sh") + " " + quoted(s_folder.string()));
        std::error_code ignored;
        fs::remove_all(s_folder, ignored);
        s_folder.clear();
    }

    void SetUp() override {
        if (!s_skipReason.empty())
            SETUP_REFUSED_GTEST(s_skipReason);
    }
    void TearDown() override { EXPECT_TRUE(WorkerThread::waitForAll(60000)) << "a mail check did not end"; }

    // The plain port as a client from elsewhere sees it: the server refuses log-ins in plain
    // text there and offers STLS, with a certificate that names 127.0.0.2.
    static std::string plainAddress(const std::string& user) {
        return user + "@127.0.0.2:" + std::to_string(s_plainPort);
    }
    static std::string tlsAddress(const std::string& user, const std::string& host = "localhost") {
        return user + "@" + host + ":" + std::to_string(s_tlsPort);
    }
    // TLS on the test server's TLS port, trusting the authorities in trustFile (empty: the
    // system's).
    static Pop3Options options(const std::string& trustFile = {}) {
        Pop3Options options;
        options.timeout = 10s;
        options.tlsPort = s_tlsPort;
        options.trustFile = trustFile;
        return options;
    }
    static std::string testAuthority() { return (s_folder / "ca.pem").string(); }
    static std::string otherAuthority() { return (s_folder / "other-ca.pem").string(); }

    // A new message in carol's mailbox, as a delivery would leave it.
    static void deliverToCarol(int n) {
        std::ofstream(s_folder / "mail/carol/Maildir/new" / ("200000000" + std::to_string(n) + ".M1P1.test"))
            << "From: sender@example.org\r\nSubject: New " << n << "\r\n\r\nBody\r\n";
    }

    // Runs one check to its end; its id.
    MailCheckId runCheck(MailCheckRequest request, const Pop3Options& options) {
        auto* check =
            new CCheckMailThread(m_ui, m_counts, std::move(request), std::make_shared<MailProgressWindow>(), options);
        const MailCheckId id = check->checkId();
        EXPECT_TRUE(check->start());
        EXPECT_TRUE(m_ui.waitForMailCheckEnded(id, 60s));
        return id;
    }
    std::vector<int> stagesOf(MailCheckId id, int mailboxId) const {
        std::vector<int> stages;
        for (const MailProgress& progress : m_ui.mailProgressReports())
            if (progress.checkId == id && progress.mailbox == mailboxId)
                stages.push_back(progress.stage);
        return stages;
    }

    static inline fs::path s_folder;
    static inline int s_plainPort = 0;
    static inline int s_tlsPort = 0;
    static inline std::string s_skipReason;

    RecordingUiPort m_ui;
    std::shared_ptr<LastMailCounts> m_counts = std::make_shared<LastMailCounts>();
};

const std::vector<int> kCounted3 = {0, 1, 2, 3, 4, 5, 6, 103};

TEST_F(Dovecot, NewMailShowsItsIconOnceAndAnEmptyMailboxRemovesIt) {
    const std::string carol = plainAddress("carol");
    const MailCheckId first = runCheck({{carol, "carol pw"}, {}, true}, options(testAuthority()));
    EXPECT_EQ(stagesOf(first, mailbox::First), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 101}));
    ASSERT_EQ(m_ui.mailResults(), (std::vector<MailResult>{{111, carol, "1", true, first}}));
    EXPECT_EQ(mailIconChange(m_ui.mailResults().back()),
              (MailIconChange{111, true, "You have 1 new messages in mailbox " + carol}));
    EXPECT_EQ(m_counts->of(mailbox::First, carol), 1);

    // The same count again leaves the icon as it is.
    runCheck({{carol, "carol pw"}, {}, true}, options(testAuthority()));
    EXPECT_EQ(m_ui.mailResults().size(), 1u);

    deliverToCarol(2);
    const MailCheckId third = runCheck({{carol, "carol pw"}, {}, true}, options(testAuthority()));
    ASSERT_EQ(m_ui.mailResults().size(), 2u);
    EXPECT_EQ(m_ui.mailResults().back(), (MailResult{111, carol, "2", true, third}));
    EXPECT_EQ(m_counts->of(mailbox::First, carol), 2);

    // The first mailbox, now one without messages, takes its icon away.
    const std::string empty = plainAddress("empty");
    const MailCheckId fourth = runCheck({{empty, "empty pw"}, {}, true}, options(testAuthority()));
    ASSERT_EQ(m_ui.mailResults().size(), 3u);
    EXPECT_EQ(m_ui.mailResults().back(), (MailResult{6, empty, "", true, fourth}));
    EXPECT_EQ(mailIconChange(m_ui.mailResults().back()), (MailIconChange{111, false, ""}));
    EXPECT_EQ(m_counts->addressOf(mailbox::First), empty);
    EXPECT_EQ(m_counts->of(mailbox::First, empty), 0);
}

TEST_F(Dovecot, CountsTheMessagesWaiting) {
    const std::string alice = plainAddress("alice");
    const MailCheckId id = runCheck({{alice, "alice pw"}, {}, false}, options(testAuthority()));
    EXPECT_EQ(stagesOf(id, mailbox::First), kCounted3);
    EXPECT_EQ(m_ui.mailResults(), (std::vector<MailResult>{{111, alice, "3", false, id}}));
    EXPECT_EQ(m_counts->of(mailbox::First, alice), 3);
}

// On the plain port the check turns the connection into TLS before it logs in: the server,
// which refuses log-ins in plain text, lets it in, and nothing says the password went
// unencrypted. A certificate that fails verification there ends the check as on the TLS
// port, before the user name is sent.
TEST_F(Dovecot, PlainPortIsCheckedOverStls) {
    const std::string alice = plainAddress("alice");
    const MailCheckId id = runCheck({{alice, "alice pw"}, {}, false}, options(testAuthority()));
    EXPECT_EQ(stagesOf(id, mailbox::First), kCounted3);
    ASSERT_EQ(m_ui.mailResults(), (std::vector<MailResult>{{111, alice, "3", false, id}}));
    EXPECT_EQ(mailIconChange(m_ui.mailResults().back()),
              (MailIconChange{111, true, "You have 3 new messages in mailbox " + alice}));

    const MailCheckId refused = runCheck({{alice, "alice pw"}, {}, false}, options(otherAuthority()));
    EXPECT_EQ(stagesOf(refused, mailbox::First), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(m_ui.mailResults().back(), (MailResult{5, alice, "", false, refused, "unknown authority"}));
}

TEST_F(Dovecot, TlsWithTheServersAuthorityTrusted) {
    const std::string alice = tlsAddress("alice");
    const MailCheckId id = runCheck({{alice, "alice pw"}, {}, false}, options(testAuthority()));
    EXPECT_EQ(stagesOf(id, mailbox::First), kCounted3);
    EXPECT_EQ(m_ui.mailResults(), (std::vector<MailResult>{{111, alice, "3", false, id}}));
}

TEST_F(Dovecot, TlsTrustsTheAuthoritiesThatSslCertFileNames) {
    // This is how a user trusts a private authority; each test runs in a process of its
    // own, and no check runs yet while the environment changes.
    ASSERT_EQ(::setenv("SSL_CERT_FILE", testAuthority().c_str(), 1), 0);
    const std::string alice = tlsAddress("alice");
    const MailCheckId id = runCheck({{alice, "alice pw"}, {}, false}, options());
    ::unsetenv("SSL_CERT_FILE");
    EXPECT_EQ(m_ui.mailResults(), (std::vector<MailResult>{{111, alice, "3", false, id}}));
}

// A refused certificate is told as such, with the reason, not as a server out of reach.
TEST_F(Dovecot, TlsWithUntrustedCertificateIsRefused) {
    // Signed by an authority that is not trusted: neither the system's nor another one.
    const std::string alice = tlsAddress("alice");
    for (const std::string& trustFile : {std::string(), otherAuthority()}) {
        SCOPED_TRACE(trustFile.empty() ? "the system's authorities" : trustFile);
        const MailCheckId id = runCheck({{alice, "alice pw"}, {}, false}, options(trustFile));
        EXPECT_EQ(stagesOf(id, mailbox::First), (std::vector<int>{0}));
        ASSERT_FALSE(m_ui.mailResults().empty());
        const MailResult refused = m_ui.mailResults().back();
        EXPECT_EQ(refused, (MailResult{5, alice, "", false, id, "unknown authority"}));
        const std::string said =
            "The certificate of localhost:" + std::to_string(s_tlsPort) + " is not trusted: unknown authority";
        EXPECT_EQ(mailIconChange(refused), (MailIconChange{113, true, said}));
        EXPECT_EQ(unstagedResultText(refused), said);
    }
    EXPECT_EQ(m_ui.mailResults().size(), 2u);
}

TEST_F(Dovecot, TlsWithCertificateForAnotherNameIsRefused) {
    // The certificate names "localhost", not the address connected to.
    const std::string alice = tlsAddress("alice", "127.0.0.1");
    const MailCheckId id = runCheck({{alice, "alice pw"}, {}, false}, options(testAuthority()));
    EXPECT_EQ(stagesOf(id, mailbox::First), (std::vector<int>{0}));
    EXPECT_EQ(m_ui.mailResults(), (std::vector<MailResult>{{5, alice, "", false, id, "issued for another name"}}));
    EXPECT_EQ(unstagedResultText(m_ui.mailResults().back()),
              "The certificate of 127.0.0.1:" + std::to_string(s_tlsPort) + " is not trusted: issued for another name");
}

TEST_F(Dovecot, TwoMailboxesPlainAndOverTls) {
    const std::string alice = plainAddress("alice");
    const std::string empty = tlsAddress("empty");
    const MailCheckId id = runCheck({{alice, "alice pw"}, {empty, "empty pw"}, false}, options(testAuthority()));
    EXPECT_EQ(m_ui.mailResults(), (std::vector<MailResult>{{111, alice, "3", false, id}, {7, empty, "", false, id}}));
    EXPECT_EQ(m_counts->of(mailbox::First, alice), 3);
    EXPECT_EQ(m_counts->addressOf(mailbox::Second), empty);
    EXPECT_EQ(m_counts->of(mailbox::Second, empty), 0);
}

// Last in this file: after a failed log-in the server makes the next one from the same
// address wait a few seconds.
TEST_F(Dovecot, WrongPasswordShowsTheErrorIcon) {
    const std::string alice = plainAddress("alice");
    const MailCheckId id = runCheck({{alice, "not alice pw"}, {}, true}, options(testAuthority()));
    EXPECT_EQ(stagesOf(id, mailbox::First), (std::vector<int>{0, 1, 2, 3, 4, 5, 9}));
    ASSERT_EQ(m_ui.mailResults(), (std::vector<MailResult>{{0, alice, "", true, id}}));
    EXPECT_EQ(mailIconChange(m_ui.mailResults().back()),
              (MailIconChange{113, true, "Authentification error for user " + alice + "!"}));
    EXPECT_EQ(mailSound(m_ui.mailResults().back()), MailSound::Error);
    EXPECT_EQ(m_counts->addressOf(mailbox::First), alice);
    EXPECT_EQ(m_counts->of(mailbox::First, alice), 0);
}

}  // namespace
}  // namespace quorvel
