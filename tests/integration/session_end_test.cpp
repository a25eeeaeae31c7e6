// The real program ended by a signal, as a session manager ends the programs left at a
// logout (SIGTERM) or a closed terminal ends its children (SIGHUP): it ends as the end of
// the session does, with its window placement, tool bar state and split saved.
#include <csignal>

#include "messenger_process.h"

using namespace quorvel;
using namespace messengerprocess;

class SessionEndTest : public QObject {
    Q_OBJECT
private slots:
    void signalSavesThePlacement_data();
    void signalSavesThePlacement();
};

void SessionEndTest::signalSavesThePlacement_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void SessionEndTest::signalSavesThePlacement() {
    QFETCH(int, signalNumber);
    Home home;
    const int port = preparePort(home);
    QVERIFY(port > 0);
    QProcess process;
    startMessenger(process, home);
    QVERIFY(process.waitForStarted());
    // Listening means the window is up and running.
    QTRY_VERIFY_WITH_TIMEOUT(Socket::connect("127.0.0.1", port, 200, nullptr).valid(), 15000);
    {
        auto store = home.openStore();
        QVERIFY(store);
        QVERIFY(!store->value(Profile::keyOf("Initialization"), "Width"));
    }

    QCOMPARE(::kill(pid_t(process.processId()), signalNumber), 0);
    QVERIFY(process.waitForFinished(15000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);

    auto store = home.openStore();
    QVERIFY(store);
    const std::string initialization = Profile::keyOf("Initialization");
    for (const char* name : {"HorizPos", "VertPos", "Width", "Height", "BottomRecText"})
        QVERIFY2(store->value(initialization, name), name);
    Profile profile(*store);
    QVERIFY(initialization::Width.read(profile) > 0);
    const auto barState = store->value(Profile::keyOf("Initialization\\BarState"), "State");
    QVERIFY(barState && barState->type == ValueType::Binary && !barState->data.empty());
}

QTEST_MAIN(SessionEndTest)
#include "session_end_test.moc"
