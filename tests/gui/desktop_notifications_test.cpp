// Desktop notifications for messages that arrive while the main window is out of sight,
// against a notification service the test plays on a D-Bus daemon of its own: it records
// every Notify and CloseNotification and can say that the user chose a notification.
#include <utility>

#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "core/settings/ProfileValues.h"
#include "gui/app/CMainFrame.h"
#include "gui/app/FrameNotices.h"
#include "gui/desktop/DesktopNotifications.h"
#include "support/FrameFixture.h"
#include "support/PrivateBus.h"
#include "support/SeamGuard.h"

using namespace quorvel;
using quorvel::test::BusConnection;
using quorvel::test::FrameFixture;
using quorvel::test::PrivateBus;

namespace {

const char* const kDate = "Tuesday, 14 November 2023, 22:13:20\r\n";

StoredMessage held(const char* text, const char* sender = "BOB/127.0.0.2") {
    return {std::string(kDate) + text, sender, {}};
}

struct NotifyCall {
    QString appName;
    uint replacesId = 0;
    QString icon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int timeout = 0;
    uint id = 0;  // what the service answered
};

// The notification service: records the calls and answers with ids of its own, at once or,
// while answers are held, when the test releases them.
class FakeNotificationService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QList<NotifyCall> calls;
    QList<uint> closed;  // CloseNotification ids
    bool holdAnswers = false;
    QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body")};
    int capabilityCalls = 0;

    // Sends the answers held so far, in the order of their calls.
    void releaseAnswers() {
        for (const auto& [call, id] : std::exchange(m_held, {}))
            QDBusConnection(m_busName).send(call.createReply(QVariant::fromValue(id)));
    }

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout) {
        const uint id = replacesId != 0 ? replacesId : ++m_lastId;
        calls.append({appName, replacesId, icon, summary, body, actions, hints, timeout, id});
        if (holdAnswers) {
            setDelayedReply(true);
            m_busName = connection().name();
            m_held.append({message(), id});
        }
        return id;
    }
    void CloseNotification(uint id) { closed.append(id); }
    QStringList GetCapabilities() {
        ++capabilityCalls;
        return capabilities;
    }

private:
    uint m_lastId = 40;
    QString m_busName;
    QList<std::pair<QDBusMessage, uint>> m_held;
};

// The service on its own connection to the bus, under its well-known name.
struct ServiceOnBus {
    explicit ServiceOnBus(const QString& address) : connection(address, QStringLiteral("notification-service")) {}

    bool publish() {
        return connection->registerObject(DesktopNotifications::kPath, &service, QDBusConnection::ExportAllSlots) &&
               connection->interface()
                       ->registerService(DesktopNotifications::kService, QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement)
                       .value() == QDBusConnectionInterface::ServiceRegistered;
    }
    bool sendSignal(const QString& name, const QVariantList& arguments) {
        QDBusMessage signal =
            QDBusMessage::createSignal(DesktopNotifications::kPath, DesktopNotifications::kInterface, name);
        signal.setArguments(arguments);
        return connection->send(signal);
    }

    BusConnection connection;
    FakeNotificationService service;
};

// Waits for the answer to a call the program's connection makes. A connection's answers
// come in the order of its calls and reach the program's objects in that order, so once
// this one is here, the program has handled the answers to everything it asked before.
bool roundTrip(QDBusConnection& program, const QDBusMessage& call) {
    QDBusPendingCallWatcher watcher(program.asyncCall(call, 10000));
    QSignalSpy answered(&watcher, &QDBusPendingCallWatcher::finished);
    return answered.wait(15000) && !watcher.isError();
}

// Returns once the service has answered everything the program's connection sent before.
bool flushFrom(QDBusConnection& program) {
    return roundTrip(
        program, QDBusMessage::createMethodCall(DesktopNotifications::kService, DesktopNotifications::kPath,
                                                DesktopNotifications::kInterface, QStringLiteral("GetCapabilities")));
}

// Returns once the bus itself has answered everything the program's connection sent before
// (calls to a name nobody owns are answered by the bus with an error).
bool flushToBus(QDBusConnection& program) {
    return roundTrip(program, QDBusMessage::createMethodCall(
                                  QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                  QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
}

const QString kMarkerPath = QStringLiteral("/marker");
const QString kMarkerInterface = QStringLiteral("org.quorvel.test.Marker");

// Counts the marker signals the program's connection has handed on: signals from one
// sender reach the program's objects in the order they were sent.
class SignalMarker : public QObject {
    Q_OBJECT
public:
    int count = 0;
public slots:
    void mark() { ++count; }
};

}  // namespace

class DesktopNotificationsTest : public QObject {
    Q_OBJECT
private slots:
    void init() { m_seams.emplace(); }
    void cleanup() { m_seams.reset(); }

    void hiddenWindowArrivalRaisesOne();
    void burstUpdatesOneNotification();
    void withdrawnBeforeItsAnswerStaysWithdrawn_data();
    void withdrawnBeforeItsAnswerStaysWithdrawn();
    void nothingWhileInSightOrSwitchedOff_data();
    void nothingWhileInSightOrSwitchedOff();
    void withoutServiceNothingIsSaid();
    void serviceStartedOnDemandIsStarted();
    void choosingItOpensTheWindowOnTheMessage();
    void senderMarkupIsShownAsWritten_data();
    void senderMarkupIsShownAsWritten();

private:
    std::optional<test::SeamGuard> m_seams;
};

// A frame around a recording view, talking to the private bus at address.
struct NoticeFixture : FrameFixture {
    explicit NoticeFixture(const QString& address) : program(address, QStringLiteral("program")) {
        create();
        frame->notices().useBus(*program);
        program->connect(QString(), kMarkerPath, kMarkerInterface, QStringLiteral("Mark"), &marker, SLOT(mark()));
        // The bus takes a connection's requests in order: past this answer it sends the
        // program every signal it subscribed to above.
        matching = flushToBus(*program);
    }
    void arrive(const StoredMessage& latest, int slot, int count = 1) {
        emit view->messagesArrived(latest, slot, count);
    }
    // Returns once the program has handled every signal the service sent before.
    bool signalsDelivered(ServiceOnBus& bus) {
        const int before = marker.count;
        return bus.connection->send(
                   QDBusMessage::createSignal(kMarkerPath, kMarkerInterface, QStringLiteral("Mark"))) &&
               QTest::qWaitFor([&] { return marker.count > before; }, 15000);
    }

    BusConnection program;
    SignalMarker marker;
    bool matching = false;
};

void DesktopNotificationsTest::hiddenWindowArrivalRaisesOne() {
    START_PRIVATE_BUS(daemon, address);
    ServiceOnBus bus(address);
    QVERIFY(bus.publish());
    NoticeFixture env(address);
    QVERIFY(env.matching);
    QVERIFY(!env.frame->isVisible());

    env.arrive(held("Message from Bob Smith to Alice/pc12.\r\n\r\nLunch at noon?\r\nBring the slides."), 3);
    QTRY_COMPARE_WITH_TIMEOUT(bus.service.calls.size(), 1, 5000);
    const NotifyCall& call = bus.service.calls[0];
    QCOMPARE(call.summary, QStringLiteral("BOB/127.0.0.2"));
    QCOMPARE(call.body, QStringLiteral("Lunch at noon?"));
    QCOMPARE(call.replacesId, 0u);
    QCOMPARE(call.icon, QStringLiteral("quorvel-messenger"));
    QCOMPARE(call.appName, QStringLiteral("QuorvelMessenger"));
    QVERIFY(call.actions.size() == 2 && call.actions[0] == QStringLiteral("default"));
    QCOMPARE(call.hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("quorvel-messenger"));

    // For the record of what the desktop was asked to show.
    const QByteArray shots = qgetenv("QUORVEL_SHOTS_DIR");
    if (!shots.isEmpty()) {
        QFile record(QDir(QString::fromLocal8Bit(shots)).filePath(QStringLiteral("notify-calls.txt")));
        if (record.open(QIODevice::Append | QIODevice::Text))
            record.write(QStringLiteral("Notify(app_name=%1, replaces_id=%2, app_icon=%3, summary=%4, body=%5, "
                                        "actions=[%6], hints={desktop-entry: %7, category: %8}, timeout=%9)\n")
                             .arg(call.appName)
                             .arg(call.replacesId)
                             .arg(call.icon, call.summary, call.body, call.actions.join(QStringLiteral(", ")),
                                  call.hints.value(QStringLiteral("desktop-entry")).toString(),
                                  call.hints.value(QStringLiteral("category")).toString())
                             .arg(call.timeout)
                             .toUtf8());
    }
}

// Five arrivals in a row raise one notification that ends up counting them; the window
// coming up withdraws it, and a notification the service closed is not replaced.
void DesktopNotificationsTest::burstUpdatesOneNotification() {
    START_PRIVATE_BUS(daemon, address);
    ServiceOnBus bus(address);
    QVERIFY(bus.publish());
    NoticeFixture env(address);
    QVERIFY(env.matching);

    env.arrive(held("one"), 1);
    QTRY_COMPARE_WITH_TIMEOUT(bus.service.calls.size(), 1, 5000);
    const uint id = bus.service.calls[0].id;
    for (int slot = 2; slot <= 5; ++slot)
        env.arrive(held("more", "ANN/127.0.0.3"), slot);
    QTRY_COMPARE_WITH_TIMEOUT(bus.service.calls.last().summary, QStringLiteral("5 new messages"), 5000);
    QVERIFY(flushFrom(*env.program));
    for (qsizetype i = 1; i < bus.service.calls.size(); ++i)
        QCOMPARE(bus.service.calls[i].replacesId, id);
    QCOMPARE(bus.service.calls.last().body, QStringLiteral("ANN/127.0.0.3: more"));

    // Arrivals answered before the first Notify returns wait for its id, so even a batch
    // sent at once never raises a second notification.
    env.arrive(held("six"), 6);
    env.arrive(held("seven"), 7);
    QTRY_COMPARE_WITH_TIMEOUT(bus.service.calls.last().summary, QStringLiteral("7 new messages"), 5000);
    QCOMPARE(bus.service.calls.last().replacesId, id);

    env.frame->show();
    QTRY_COMPARE_WITH_TIMEOUT(bus.service.closed, QList<uint>{id}, 5000);
    env.frame->hide();
    const qsizetype before = bus.service.calls.size();
    env.arrive(held("after a look"), 8);
    QTRY_COMPARE_WITH_TIMEOUT(bus.service.calls.size(), before + 1, 5000);
    QCOMPARE(bus.service.calls.last().replacesId, 0u);
    QCOMPARE(bus.service.calls.last().summary, QStringLiteral("BOB/127.0.0.2"));

    // Dismissed by the user: the next arrival raises a new one.
    const uint second = bus.service.calls.last().id;
    QVERIFY(bus.sendSignal(QStringLiteral("NotificationClosed"), {second, 2u}));
    QVERIFY(env.signalsDelivered(bus));
    env.arrive(held("nine"), 9);
    QTRY_COMPARE_WITH_TIMEOUT(bus.service.calls.size(), before + 2, 5000);
    QCOMPARE(bus.service.calls.last().replacesId, 0u);
    QCOMPARE(bus.service.calls.last().summary, QStringLiteral("BOB/127.0.0.2"));
}

void DesktopNotificationsTest::withdrawnBeforeItsAnswerStaysWithdrawn_data() {
    QTest::addColumn<bool>("replacing");
    QTest::addColumn<bool>("arrivalMeanwhile");
    QTest::newRow("raising, next arrival after the answer") << false << false;
    QTest::newRow("raising, next arrival before the answer") << false << true;
    QTest::newRow("replacing, next arrival after the answer") << true << false;
}

// The window comes up while the service is still raising or replacing the notification:
// once the answer names it, it is closed (once), and the next arrival raises a new one
// instead of replacing the one that is gone.
void DesktopNotificationsTest::withdrawnBeforeItsAnswerStaysWithdrawn() {
    QFETCH(bool, replacing);
    QFETCH(bool, arrivalMeanwhile);
    START_PRIVATE_BUS(daemon, address);
    ServiceOnBus bus(address);
    QVERIFY(bus.publish());
    NoticeFixture env(address);
    QVERIFY(env.matching);
    int slot = 1;
    if (replacing) {
        env.arrive(held("zero"), slot++);
        QTRY_COMPARE_WITH_TIMEOUT(bus.service.calls.size(), 1, 5000);
        QVERIFY(flushFrom(*env.program));  // its answer is in
    }
    const qsizetype before = bus.service.calls.size();

    bus.service.holdAnswers = true;
    env.arrive(held("one"), slot++);
    QTRY_COMPARE_WITH_TIMEOUT(bus.service.calls.size(), before + 1, 5000);
    const uint id = bus.service.calls.last().id;
    QCOMPARE(bus.service.calls.last().replacesId, replacing ? id : 0u);
    env.frame->show();
    env.frame->hide();
    if (arrivalMeanwhile)
        env.arrive(held("two"), slot);
    QVERIFY(flushFrom(*env.program));
    QCOMPARE(bus.service.calls.size(), before + 1);  // a later one waits for the answer

    bus.service.holdAnswers = false;
    bus.service.releaseAnswers();
    QVERIFY(flushFrom(*env.program));  // the answer has been handled
    QVERIFY(flushFrom(*env.program));  // and what that sent has been taken in
    QCOMPARE(bus.service.closed, QList<uint>{id});
    if (!arrivalMeanwhile)
        env.arrive(held("two"), slot);
    QTRY_COMPARE_WITH_TIMEOUT(bus.service.calls.size(), before + 2, 5000);
    QCOMPARE(bus.service.calls.last().replacesId, 0u);
    QCOMPARE(bus.service.calls.last().summary, QStringLiteral("BOB/127.0.0.2"));
    QCOMPARE(bus.service.calls.last().body, QStringLiteral("two"));
}

void DesktopNotificationsTest::nothingWhileInSightOrSwitchedOff_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("setting");
    QTest::newRow("window shown") << "shown" << 1;
    QTest::newRow("hidden, switched off") << "hidden" << 0;
    QTest::newRow("minimised, switched off") << "minimised" << 0;
    QTest::newRow("minimised, switched on") << "minimised" << 1;
}

void DesktopNotificationsTest::nothingWhileInSightOrSwitchedOff() {
    QFETCH(QString, window);
    QFETCH(int, setting);
    START_PRIVATE_BUS(daemon, address);
    ServiceOnBus bus(address);
    QVERIFY(bus.publish());
    NoticeFixture env(address);
    QVERIFY(env.matching);
    settings::Notifications.write(env.profile, setting);
    if (window == QStringLiteral("shown")) {
        env.frame->show();
    } else if (window == QStringLiteral("minimised")) {
        env.frame->showMinimized();
    }
    QVERIFY(window != QStringLiteral("shown") || QTest::qWaitForWindowExposed(env.frame.get()));

    env.arrive(held("hello"), 1);
    QVERIFY(flushFrom(*env.program));  // the service's capabilities are known
    QVERIFY(flushFrom(*env.program));  // and the notification they held back is in
    const bool expected = window == QStringLiteral("minimised") && setting == 1;
    QCOMPARE(bus.service.calls.size(), expected ? 1 : 0);
}

// Nobody owns the service's name: nothing is raised, no warning is printed, the status bar
// says nothing, and the service appearing later is used.
void DesktopNotificationsTest::withoutServiceNothingIsSaid() {
    START_PRIVATE_BUS(daemon, address);
    NoticeFixture env(address);
    QVERIFY(env.matching);
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    env.arrive(held("into the void"), 1);
    QVERIFY(flushToBus(*env.program));
    env.arrive(held("again"), 2);
    QVERIFY(flushToBus(*env.program));
    QCOMPARE(env.frame->paneText(0), QString());

    ServiceOnBus bus(address);
    QVERIFY(bus.publish());
    env.arrive(held("now heard"), 3);
    QTRY_COMPARE_WITH_TIMEOUT(bus.service.calls.size(), 1, 5000);
    QCOMPARE(bus.service.calls[0].replacesId, 0u);
}

// As several desktops install it, the service is not running but the bus starts it on
// demand: the first notification has the bus start it and then reaches it.
void DesktopNotificationsTest::serviceStartedOnDemandIsStarted() {
    QTemporaryDir services;
    QVERIFY(services.isValid());
    // What the bus starts marks that it was started, then waits while the test takes the
    // service's name in its stead: until the test's folder is gone, at most a minute.
    const QString started = services.filePath(QStringLiteral("started"));
    QFile script(services.filePath(QStringLiteral("notifier.sh")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(
        QStringLiteral("touch '%1'\nn=0\nwhile [ -e '%1' ] && [ $n -lt 600 ]; do sleep 0.1; n=$((n+1)); done\n")
            .arg(started)
            .toUtf8());
    script.close();
    QFile description(services.filePath(QStringLiteral("notifier.service")));
    QVERIFY(description.open(QIODevice::WriteOnly));
    description.write(QStringLiteral("[D-BUS Service]\nName=%1\nExec=/bin/sh %2\n")
                          .arg(DesktopNotifications::kService, script.fileName())
                          .toUtf8());
    description.close();

    PrivateBus daemon;
    if (PrivateBus::daemonPath().isEmpty())
        SETUP_REFUSED_QTEST("dbus-daemon is not installed");
    const QString address = daemon.start(services.path());
    QVERIFY2(!address.isEmpty(), "dbus-daemon did not start");
    NoticeFixture env(address);
    QVERIFY(env.matching);
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    env.arrive(held("wake up"), 1);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(started), 15000);

    ServiceOnBus bus(address);
    QVERIFY(bus.publish());
    QTRY_COMPARE_WITH_TIMEOUT(bus.service.calls.size(), 1, 15000);
    QVERIFY(bus.service.calls[0].body.contains(QStringLiteral("wake up")));
    QCOMPARE(env.frame->paneText(0), QString());
}

// The user chooses the notification: the window comes up on the first message it told of.
// Another program's notification, or another action, does nothing.
void DesktopNotificationsTest::choosingItOpensTheWindowOnTheMessage() {
    START_PRIVATE_BUS(daemon, address);
    ServiceOnBus bus(address);
    QVERIFY(bus.publish());
    NoticeFixture env(address);
    QVERIFY(env.matching);

    env.arrive(held("first"), 4);
    env.arrive(held("second"), 5);
    QTRY_VERIFY_WITH_TIMEOUT(
        !bus.service.calls.isEmpty() && bus.service.calls.last().summary == QStringLiteral("2 new messages"), 5000);
    const uint id = bus.service.calls[0].id;

    QVERIFY(bus.sendSignal(QStringLiteral("ActionInvoked"), {id + 1, QStringLiteral("default")}));
    QVERIFY(bus.sendSignal(QStringLiteral("ActionInvoked"), {id, QStringLiteral("other")}));
    QVERIFY(env.signalsDelivered(bus));
    QVERIFY(!env.frame->isVisible());
    QVERIFY(env.view->shownMessages.isEmpty());

    QVERIFY(bus.sendSignal(QStringLiteral("ActionInvoked"), {id, QStringLiteral("default")}));
    QTRY_VERIFY_WITH_TIMEOUT(env.frame->isVisible(), 5000);
    QCOMPARE(env.view->shownMessages, QList<int>{4});
}

void DesktopNotificationsTest::senderMarkupIsShownAsWritten_data() {
    const QString markup =
        QStringLiteral("<b>Win</b> &amp; <a href=\"http://x.test/\">this</a><img src=\"file:///x\"/>");
    const QString escaped =
        QStringLiteral("&lt;b&gt;Win&lt;/b&gt; &amp;amp; &lt;a href=\"http://x.test/\"&gt;this&lt;/a&gt;"
                       "&lt;img src=\"file:///x\"/&gt;");
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("body");
    const QStringList reading{QStringLiteral("body"), QStringLiteral("body-markup"), QStringLiteral("body-hyperlinks")};
    QTest::newRow("service reads markup") << reading << markup << escaped;
    QTest::newRow("service shows plain text") << QStringList{QStringLiteral("body")} << markup << markup;
    // Cut to 200 characters first, then escaped: no entity is cut in half.
    QTest::newRow("long, cut before escaping")
        << reading << QString(300, u'<') << QString(QStringLiteral("&lt;")).repeated(199) + QChar(0x2026);
}

// A sender's text shows as written: a service that reads bodies as markup gets it escaped,
// one that does not gets it as it is. The service is asked what it reads once.
void DesktopNotificationsTest::senderMarkupIsShownAsWritten() {
    QFETCH(QStringList, capabilities);
    QFETCH(QString, text);
    QFETCH(QString, body);
    START_PRIVATE_BUS(daemon, address);
    ServiceOnBus bus(address);
    bus.service.capabilities = capabilities;
    QVERIFY(bus.publish());
    NoticeFixture env(address);
    QVERIFY(env.matching);

    env.arrive(held(text.toUtf8().constData()), 1);
    QTRY_COMPARE_WITH_TIMEOUT(bus.service.calls.size(), 1, 5000);
    QCOMPARE(bus.service.calls[0].body, body);
    env.arrive(held("<i>again</i>"), 2);
    QTRY_COMPARE_WITH_TIMEOUT(bus.service.calls.size(), 2, 5000);
    const bool reads = capabilities.contains(QStringLiteral("body-markup"));
    QCOMPARE(bus.service.calls[1].body, reads ? QStringLiteral("BOB/127.0.0.2: &lt;i&gt;again&lt;/i&gt;")
                                              : QStringLiteral("BOB/127.0.0.2: <i>again</i>"));
    QCOMPARE(bus.service.capabilityCalls, 1);
}

QTEST_MAIN(DesktopNotificationsTest)
#include "desktop_notifications_test.moc"
