// The mailbox passwords and the desktop's keyring, driven through the E-mail page: with a
// keyring the passwords go there and the profile holds none, a scrambled password from
// before moves there the first time it is used, and without one the profile keeps it
// scrambled and the page says so. The real Secret Service (gnome-keyring-daemon) runs on a
// D-Bus daemon of the test's own, with a home of its own.
#include <functional>
#include <map>
#include <optional>

#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "core/mail/MailProfile.h"
#include "core/mail/PasswordScramble.h"
#include "core/platform/WorkerThread.h"
#include "core/settings/ProfileValues.h"
#include "gui/app/FrameMail.h"
#include "gui/app/QuorvelApplication.h"
#include "gui/desktop/DesktopKeyring.h"
#include "gui/desktop/Resources.h"
#include "gui/mail/MailChecker.h"
#include "gui/mail/QEMail.h"
#include "gui/preferences/CMyPropertySheet.h"
#include "support/FakeKeyring.h"
#include "support/FrameFixture.h"
#include "support/PreferencesSheet.h"
#include "support/PrivateBus.h"
#include "support/SeamGuard.h"
#include "support/SetupRefused.h"

using namespace quorvel;
using quorvel::test::BusConnection;
using quorvel::test::OpenSheet;
using quorvel::test::PrivateBus;

namespace {

constexpr const char* kAlice = "alice@pop.example.org";
constexpr const char* kBob = "bob@pop.example.org:995";

using test::FakeKeyring;

struct PageFixture : quorvel::test::FrameFixture {
    explicit PageFixture(SecretStore* keyring) {
        create();
        frame->mail().checker().setKeyring(keyring);
        offerPreferences(*frame, profile);
        settings::Pop3Server1.write(profile, kAlice);
        settings::Use2Pop3Servers.write(profile, settings::kOn);
        settings::Pop3Server2.write(profile, kBob);
    }
    bool openPage(const std::function<void(const OpenSheet&)>& steps) {
        return quorvel::test::openPreferencesSheet(*frame, steps, CMyPropertySheet::EMail);
    }
};

// gnome-keyring-daemon serving the Secret Service on the bus at address, its keyrings in a
// temporary home, the login keyring made with an empty password and unlocked.
class KeyringDaemon {
public:
    ~KeyringDaemon() {
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.kill();
            m_daemon.waitForFinished(5000);
        }
    }
    static QString path() { return QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")); }

    bool start(const QString& address, QDBusConnection& bus) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.path());
        m_daemon.setProcessEnvironment(env);
        m_daemon.start(path(), {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                                QStringLiteral("--components=secrets")});
        if (!m_daemon.waitForStarted(5000))
            return false;
        m_daemon.write("\n");  // the login keyring's password: empty
        m_daemon.closeWriteChannel();
        const QDeadlineTimer deadline(10000);
        while (!bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value()) {
            if (deadline.hasExpired() || m_daemon.state() != QProcess::Running)
                return false;
            QTest::qWait(50);
        }
        return true;
    }

private:
    QTemporaryDir m_home;
    QProcess m_daemon;
};

}  // namespace

class MailKeyringTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { initResources(); }
    void init() { m_seams.emplace(); }
    void cleanup() {
        QVERIFY(QTest::qWaitFor([] { return WorkerThread::running() == 0; }, 10000));
        m_seams.reset();
    }

    void withoutKeyringProfileKeepsItScrambledAndPageSaysSo_data();
    void withoutKeyringProfileKeepsItScrambledAndPageSaysSo();
    void withKeyringPageStoresThere();
    void mailboxGivenUpLeavesTheKeyring_data();
    void mailboxGivenUpLeavesTheKeyring();
    void emptiedAddressLeavesNoPasswordAnywhere_data();
    void emptiedAddressLeavesNoPasswordAnywhere();
    void secretServiceTakesThePasswords();

private:
    std::optional<test::SeamGuard> m_seams;
};

void MailKeyringTest::withoutKeyringProfileKeepsItScrambledAndPageSaysSo_data() {
    QTest::addColumn<bool>("silentKeyring");
    QTest::newRow("no keyring") << false;
    QTest::newRow("keyring not answering") << true;
}

void MailKeyringTest::withoutKeyringProfileKeepsItScrambledAndPageSaysSo() {
    QFETCH(bool, silentKeyring);
    FakeKeyring keyring;
    keyring.answers = false;
    PageFixture env(silentKeyring ? &keyring : nullptr);
    writeMailPassword(env.profile, settings::Password1, "old");
    QVERIFY(env.openPage([](const OpenSheet& page) {
        auto* note = page.control<QLabel>("scrambledNote");
        QVERIFY(note->isVisible());
        QCOMPARE(note->text(), QStringLiteral("No keyring is running: passwords are stored scrambled, not encrypted."));
        QCOMPARE(page.edit("password1Edit")->text(), QStringLiteral("old"));
        page.type("password2Edit", QStringLiteral("Zebra-12"));
        page.ok();
    }));
    QCOMPARE(settings::Password1.read(env.profile), PasswordScramble("old"));
    QCOMPARE(settings::Password2.read(env.profile), PasswordScramble("Zebra-12"));
    QVERIFY(keyring.secrets.empty());
}

void MailKeyringTest::withKeyringPageStoresThere() {
    FakeKeyring keyring;
    PageFixture env(&keyring);
    writeMailPassword(env.profile, settings::Password1, "old");
    QVERIFY(env.openPage([&](const OpenSheet& page) {
        QVERIFY(!page.control<QLabel>("scrambledNote")->isVisible());
        QCOMPARE(page.edit("password1Edit")->text(), QStringLiteral("old"));
        // Moved when the page read it.
        QCOMPARE(keyring.secrets[kAlice], std::string("old"));
        QCOMPARE(settings::Password1.read(env.profile), std::string());
        page.type("password2Edit", QStringLiteral("Zebra-12"));
        page.ok();
    }));
    QCOMPARE(settings::Password1.read(env.profile), std::string());
    QCOMPARE(settings::Password2.read(env.profile), std::string());
    QCOMPARE(keyring.secrets[kAlice], std::string("old"));
    QCOMPARE(keyring.secrets[kBob], std::string("Zebra-12"));
}

// A mailbox whose address is changed or emptied on the page takes its password out of the
// keyring; one still named in either slot keeps it.
void MailKeyringTest::mailboxGivenUpLeavesTheKeyring_data() {
    QTest::addColumn<QString>("address1");
    QTest::addColumn<QString>("address2");
    QTest::addColumn<QStringList>("kept");
    const QString alice = QString::fromLatin1(kAlice), bob = QString::fromLatin1(kBob);
    const QString carol = QStringLiteral("carol@pop.example.org");
    QTest::newRow("first changed") << carol << bob << QStringList{bob, carol};
    QTest::newRow("second emptied") << alice << QString() << QStringList{alice};
    QTest::newRow("slots swapped") << bob << alice << QStringList{alice, bob};
    QTest::newRow("both the same") << alice << alice << QStringList{alice};
    QTest::newRow("unchanged") << alice << bob << QStringList{alice, bob};
}

void MailKeyringTest::mailboxGivenUpLeavesTheKeyring() {
    QFETCH(QString, address1);
    QFETCH(QString, address2);
    QFETCH(QStringList, kept);
    FakeKeyring keyring;
    PageFixture env(&keyring);
    keyring.secrets = {{kAlice, "alice's"}, {kBob, "bob's"}};
    QVERIFY(env.openPage([&](const OpenSheet& page) {
        page.type("address1Edit", address1);
        page.type("address2Edit", address2);
        page.ok();
    }));
    QStringList held;
    for (const auto& [mailbox, password] : keyring.secrets)
        held << QString::fromStdString(mailbox);
    QCOMPARE(held, kept);
}

// A slot whose address is emptied holds no mailbox: its password (still in the greyed-out
// field) is kept nowhere, not in the keyring, not in the profile, not as an old copy in the
// store's files; the other slot keeps its own.
void MailKeyringTest::emptiedAddressLeavesNoPasswordAnywhere_data() {
    QTest::addColumn<bool>("withKeyring");
    QTest::addColumn<int>("slot");
    QTest::newRow("first, keyring") << true << 1;
    QTest::newRow("second, keyring") << true << 2;
    QTest::newRow("first, no keyring") << false << 1;
    QTest::newRow("second, no keyring") << false << 2;
}

void MailKeyringTest::emptiedAddressLeavesNoPasswordAnywhere() {
    QFETCH(bool, withKeyring);
    QFETCH(int, slot);
    FakeKeyring keyring;
    PageFixture env(withKeyring ? &keyring : nullptr);
    const std::string secrets[] = {"Tr0ub4dor-alice-secret", "Zebra-12-bob-secret"};
    writeMailPassword(env.profile, settings::Password1, secrets[0]);
    writeMailPassword(env.profile, settings::Password2, secrets[1]);
    QVERIFY(env.openPage([&](const OpenSheet& page) {
        page.type(slot == 1 ? "address1Edit" : "address2Edit", QString());
        page.ok();
    }));
    const int given = slot - 1;
    const int kept = 1 - given;
    const StringSetting* passwords[] = {&settings::Password1, &settings::Password2};
    const char* addresses[] = {kAlice, kBob};
    QCOMPARE(passwords[given]->read(env.profile), std::string());
    QCOMPARE(keyring.secrets.count(addresses[given]), std::size_t(0));
    if (withKeyring)
        QCOMPARE(keyring.secrets[addresses[kept]], secrets[kept]);
    else
        QCOMPARE(passwords[kept]->read(env.profile), PasswordScramble(secrets[kept]));
    for (const QString& name : {QStringLiteral("registry.db"), QStringLiteral("registry.db-wal")}) {
        QFile file(env.dir.filePath(name));
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        QVERIFY2(!bytes.contains(QByteArray::fromStdString(PasswordScramble(secrets[given]))), qPrintable(name));
        QVERIFY2(!bytes.contains(QByteArray::fromStdString(secrets[given])), qPrintable(name));
    }
}

// The session's Secret Service: a scrambled password from before moves there when the page
// shows it, what the page stores goes there, and a timer check reads it back.
void MailKeyringTest::secretServiceTakesThePasswords() {
    if (KeyringDaemon::path().isEmpty())
        SETUP_REFUSED_QTEST("gnome-keyring-daemon is not installed: the Secret Service cannot be tried");
    START_PRIVATE_BUS(daemon, address);
    // libsecret finds the session bus once, by this variable.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    BusConnection watcher(address, QStringLiteral("watcher"));
    KeyringDaemon keyringDaemon;
    QVERIFY2(keyringDaemon.start(address, *watcher), "gnome-keyring-daemon did not start");

    DesktopKeyring keyring;
    QVERIFY(keyring.available());
    PageFixture env(&keyring);
    writeMailPassword(env.profile, settings::Password1, "from before");
    QVERIFY(env.openPage([](const OpenSheet& page) {
        QVERIFY(!page.control<QLabel>("scrambledNote")->isVisible());
        QCOMPARE(page.edit("password1Edit")->text(), QStringLiteral("from before"));
        // Pasted: typing reaches letters beyond ASCII only through an input method.
        page.edit("password2Edit")->setText(QString::fromUtf8("Zebra 12 \xC3\xA9"));
        page.ok();
    }));
    QCOMPARE(settings::Password1.read(env.profile), std::string());
    QCOMPARE(settings::Password2.read(env.profile), std::string());
    QCOMPARE(keyring.lookup(kAlice), std::optional<std::string>("from before"));
    QCOMPARE(keyring.lookup(kBob), std::optional<std::string>("Zebra 12 \xC3\xA9"));
    QCOMPARE(keyring.lookup("carol@pop.example.org"), std::optional<std::string>(""));

    const MailCheckRequest request = readMailCheckRequest(env.profile, &keyring);
    QCOMPARE(request.first.password, std::string("from before"));
    QCOMPARE(request.second.password, std::string("Zebra 12 \xC3\xA9"));

    // An emptied password leaves the keyring too.
    QVERIFY(env.openPage([](const OpenSheet& page) {
        page.type("password1Edit", QString());
        page.ok();
    }));
    QCOMPARE(keyring.lookup(kAlice), std::optional<std::string>(""));
    QCOMPARE(settings::Password1.read(env.profile), std::string());
}

QTEST_MAIN(MailKeyringTest)
#include "mail_keyring_test.moc"
