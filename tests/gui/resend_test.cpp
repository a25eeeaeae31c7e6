// Resending a send to the addresses that did not confirm it, from the report's box and from
// the list dialog, against receivers on loopback of which one never answers.
#include <memory>
#include <optional>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "core/platform/Paths.h"
#include "core/platform/ProfileStore.h"
#include "core/platform/WorkerThread.h"
#include "core/settings/ProfileValues.h"
#include "gui/app/CMainFrame.h"
#include "gui/app/InvalidAddressesDialog.h"
#include "gui/desktop/AppMessageBox.h"
#include "gui/desktop/QtUiPort.h"
#include "gui/desktop/Resources.h"
#include "gui/view/CZx20View.h"
#include "support/LoopbackReceiver.h"
#include "support/SeamGuard.h"

using namespace quorvel;
using quorvel::test::LoopbackReceiver;
using quorvel::test::ReceiverBehaviour;
using quorvel::test::SeamGuard;
using quorvel::test::TestBoxes;
using Box = AppMessageBox;

namespace {

constexpr int kBudgetMs = 300;

// The main window around the real view, with the reports coming through the real port.
struct ResendFixture {
    ResendFixture() {
        QDir(QString::fromStdString(dataFolderPath())).removeRecursively();
        createFolders(dataFolderPath());
        settings::Delay.write(profile, kBudgetMs);
        settings::FullName.write(profile, "Ann");
        frame.setListenerStarter([] { return std::shared_ptr<ReceiveThreadControl>(); });
        view = new CZx20View(profile, ui);
        frame.setView(view);
    }
    ~ResendFixture() { WorkerThread::waitForAll(20000); }

    void send(const std::string& addresses) {
        view->findChild<QComboBox*>(QStringLiteral("destinationCombo"))->setEditText(QString::fromStdString(addresses));
        view->findChild<QPlainTextEdit*>(QStringLiteral("composeEdit"))->setPlainText(QStringLiteral("Lunch?"));
        view->send();
    }

    SeamGuard seams;  // first made, last gone
    QTemporaryDir dir;
    std::unique_ptr<ProfileStore> store =
        ProfileStore::open((dir.path() + QStringLiteral("/registry.db")).toStdString());
    Profile profile{*store};
    QtUiPort ui;
    CMainFrame frame{profile, ui};
    CZx20View* view = nullptr;
    LoopbackReceiver silent{ReceiverBehaviour::holding()};
    LoopbackReceiver answering;
};

// Returns once no send is under way and every report has been handled: whatever a report
// was to start has started by then, so nothing more can come.
bool sendsEnded() {
    const QDeadlineTimer deadline(30000);
    do {
        if (!QTest::qWaitFor([] { return WorkerThread::running() == 0; }, int(deadline.remainingTime())))
            return false;
        QCoreApplication::processEvents();
    } while (WorkerThread::running() != 0);
    return true;
}

QString unconfirmedBox(const std::string& address) {
    return QStringLiteral("The following addresse(s) possibly invalid\r\nor host(s) not respond:\r\n") +
           QString::fromStdString(address);
}

}  // namespace

class ResendTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { initResources(); }

    void boxResendsToTheSilentAddressOnly();
    void okSendsNothingMore();
    void listDialogResendsToTheSilentAddressesOnly();
    void allConfirmedOffersNoResend();
    void reportOfNoSendOfTheViewOffersNoResend();
    void messageBoxResendButtonAnswersResend();
};

void ResendTest::boxResendsToTheSilentAddressOnly() {
    ResendFixture f;
    TestBoxes::setNextAnswer(Box::Answer::Resend);
    f.send(f.silent.address() + ";" + f.answering.address());

    QTRY_COMPARE(TestBoxes::shown().size(), 2);  // the report, and the resend's report
    for (const Box::Shown& box : TestBoxes::shown()) {
        QCOMPARE(box.caption, QStringLiteral("1 host(s) not found!"));
        QCOMPARE(box.text, unconfirmedBox(f.silent.address()));
        // Still not confirmed after the resend: Resend is offered again.
        QCOMPARE(box.buttons, Box::Buttons::OkResend);
    }
    QCOMPARE(f.answering.records().size(), std::size_t{1});
    QCOMPARE(f.silent.records().size(), std::size_t{2});
    // The same record goes again.
    QCOMPARE(f.silent.records().at(1), f.silent.records().at(0));
    QCOMPARE(f.silent.records().at(0), f.answering.records().at(0));
    QCOMPARE(f.frame.paneText(0), QStringLiteral("Message has NOT been send to some host!"));
    QVERIFY(sendsEnded());
    QCOMPARE(TestBoxes::shown().size(), 2);
}

void ResendTest::okSendsNothingMore() {
    ResendFixture f;
    f.send(f.silent.address() + ";" + f.answering.address());
    QTRY_COMPARE(TestBoxes::shown().size(), 1);
    QCOMPARE(TestBoxes::shown().front().buttons, Box::Buttons::OkResend);
    QVERIFY(sendsEnded());
    QCOMPARE(TestBoxes::shown().size(), 1);
    QCOMPARE(f.silent.records().size(), std::size_t{1});
    QCOMPARE(f.answering.records().size(), std::size_t{1});
}

// More addresses than a box lists: the list dialog offers Resend beside OK.
void ResendTest::listDialogResendsToTheSilentAddressesOnly() {
    ResendFixture f;
    std::string addresses = f.answering.address();
    QStringList silentOnes;
    for (int i = 0; i < 11; ++i) {
        const std::string address = "user" + std::to_string(i + 10) + "/" + f.silent.address();
        addresses += ";" + address;
        silentOnes << QString::fromStdString(address);
    }
    int dialogs = 0;
    QStringList lists;
    TestBoxes::setDialogInspector([&](QDialog& dialog) {
        auto* list = qobject_cast<InvalidAddressesDialog*>(&dialog);
        QVERIFY(list);
        lists << list->addresses();
        auto* resend = dialog.findChild<QPushButton*>(QStringLiteral("resendButton"));
        QVERIFY(resend);
        QCOMPARE(resend->text(), QStringLiteral("Resend"));
        QVERIFY(dialog.findChild<QPushButton*>(QStringLiteral("okButton")));
        if (++dialogs == 1)
            resend->click();
    });
    f.send(addresses);

    QTRY_COMPARE(dialogs, 2);
    QCOMPARE(lists, (QStringList{silentOnes.join(QLatin1Char('\n')), silentOnes.join(QLatin1Char('\n'))}));
    QCOMPARE(TestBoxes::shown().at(1).caption, QStringLiteral("11 host(s) not found!"));
    QCOMPARE(f.answering.records().size(), std::size_t{1});
    QCOMPARE(f.silent.records().size(), std::size_t{22});
    QVERIFY(sendsEnded());
    QCOMPARE(dialogs, 2);
}

void ResendTest::allConfirmedOffersNoResend() {
    ResendFixture f;
    TestBoxes::setNextAnswer(Box::Answer::Resend);  // were it offered
    f.send(f.answering.address());
    QTRY_COMPARE(TestBoxes::shown().size(), 1);
    QCOMPARE(TestBoxes::shown().front().caption, QStringLiteral("Send OK!"));
    QCOMPARE(TestBoxes::shown().front().buttons, Box::Buttons::Ok);
    QVERIFY(sendsEnded());
    QCOMPARE(f.answering.records().size(), std::size_t{1});
}

// A report the view did not start (it knows no text to send) is told with OK alone.
void ResendTest::reportOfNoSendOfTheViewOffersNoResend() {
    ResendFixture f;
    f.frame.OnNetReport(SendReport{SendReport::Kind::NotConfirmed, 999999, {f.silent.address()}, false});
    QCOMPARE(TestBoxes::shown().size(), 1);
    QCOMPARE(TestBoxes::shown().front().buttons, Box::Buttons::Ok);
}

// The box as Qt shows it: "Resend" beside OK, and pressing it is the answer.
void ResendTest::messageBoxResendButtonAnswersResend() {
    SeamGuard seams;
    Box::setPresenter(nullptr);
    QStringList buttons;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        QVERIFY(box);
        for (const QPushButton* button : box->findChildren<QPushButton*>())
            buttons << button->text().remove(QLatin1Char('&'));
        auto* resend = box->findChild<QPushButton*>(QStringLiteral("resendButton"));
        QVERIFY(resend);
        resend->click();
    });
    const Box::Answer answer = Box::show(nullptr, QStringLiteral("Not sent"), QStringLiteral("1 host(s) not found!"),
                                         Box::Icon::Warning, Box::Buttons::OkResend);
    QCOMPARE(answer, Box::Answer::Resend);
    buttons.sort();
    QCOMPARE(buttons, (QStringList{QStringLiteral("OK"), QStringLiteral("Resend")}));
}

QTEST_MAIN(ResendTest)
#include "resend_test.moc"
