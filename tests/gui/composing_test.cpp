// Composing and sending from the main view: which address list a destination text
// becomes, the exact record a receiver gets, the copies of texts sent to groups and to all
// users and how they come back, the compose box's replaceable state, and the refusals.
#include <QAbstractItemView>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "core/addressbook/AddressBookStore.h"
#include "core/settings/ProfileValues.h"
#include "gui/view/CDestinationCombo.h"
#include "support/LoopbackReceiver.h"
#include "support/SeamGuard.h"
#include "support/ViewFixture.h"

using quorvel::test::TestBoxes;
using quorvel::test::ViewFixture;
using namespace Qt::StringLiterals;
using quorvel::CZx20View;

namespace {

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QByteArray record(const std::string& fullName, const std::string& body, const std::string& systemName) {
    return QByteArray::fromStdString(fullName + "/$0" + body + "/$1" + systemName +
                                     "/$2Test QuorvelMessenger now!/$30/$4/$7");
}

// Types text into the box, Enter for each line break.
void typeText(QWidget* box, const QString& text) {
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            QTest::keyClick(box, Qt::Key_Return);
        }
        QTest::keyClicks(box, lines[i]);
    }
}

// Picks an item as the user does with the arrow keys, which tells the view of the choice.
void pickItem(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    combo->setFocus();
    combo->setCurrentIndex(index - 1);
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(combo->currentIndex(), index);
}

}  // namespace

class ComposingTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void recordBytesAtTheReceiver_data();
    void recordBytesAtTheReceiver();
    void allUsersTypedByHand();
    void allUsersInOtherLetterCaseIsAnAddress();
    void groupSendsToActiveMembersAndKeepsACopy();
    void copyComesBackWhenTheGroupIsPicked();
    void allUsersCopyComesBack();
    void emptyDestinationOnlySounds();
    void destinationNamingNobodyIsRefused_data();
    void destinationNamingNobodyIsRefused();
    void unwritableCopyStopsTheSend();
    void textNoReceiverTakesWholeIsRefused_data();
    void textNoReceiverTakesWholeIsRefused();
    void groupNamedLikeTheProgramsOwnFileKeepsItsHandsOff_data();
    void groupNamedLikeTheProgramsOwnFileKeepsItsHandsOff();
    void groupNameLeadingOutsideWritesNoCopy();
    void groupNameTooLongForACopyFileStillSends();
    void keyboardSends();
    void enterInTheDestinationWithoutText_data();
    void enterInTheDestinationWithoutText();
    void replyGoesToTheAnnouncedPort();

private:
    // Addresses without a port go to the "TCP Port" setting: make it the receiver's port.
    void useReceiverPort(ViewFixture& f) { quorvel::settings::TcpPort.write(*f.profile, m_receiver->port()); }

    // The records the receiver has read, in order.
    QList<QByteArray> received() const {
        QList<QByteArray> records;
        for (const std::string& record : m_receiver->records()) {
            records.append(QByteArray::fromStdString(record));
        }
        return records;
    }

    std::unique_ptr<quorvel::test::LoopbackReceiver> m_receiver;
};

void ComposingTest::init() { m_receiver = std::make_unique<quorvel::test::LoopbackReceiver>(); }

void ComposingTest::recordBytesAtTheReceiver_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("signature");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("bodyText");
    QTest::newRow("plain") << u"Bob/"_s << u""_s << u"Hi"_s << u"Hi"_s;
    QTest::newRow("leading blanks") << u"  Bob/"_s << u""_s << u"Hi"_s << u"Hi"_s;
    QTest::newRow("signature") << u"Bob/"_s << u"Ann B."_s << u"Hi"_s << u"Hi\r\nAnn B."_s;
    QTest::newRow("two lines") << u"Bob/"_s << u""_s << u"Hi\nthere"_s << u"Hi\r\nthere"_s;
}

void ComposingTest::recordBytesAtTheReceiver() {
    QFETCH(QString, typed);
    QFETCH(QString, signature);
    QFETCH(QString, text);
    QFETCH(QString, bodyText);
    ViewFixture f;
    useReceiverPort(f);
    quorvel::settings::FullName.write(*f.profile, "Someone else");
    quorvel::settings::SystemName.write(*f.profile, "annpc");
    CZx20View& view = f.makeView();
    // The view sends with the settings it holds; Preferences closing makes it read them again.
    quorvel::settings::FullName.write(*f.profile, "Ann");
    quorvel::settings::Signature.write(*f.profile, signature.toStdString());
    view.ReloadSettings();

    const std::string destination = "Bob/" + m_receiver->address();
    f.control<QComboBox>("destinationCombo")->setEditText(typed + QString::fromStdString(m_receiver->address()));
    auto* compose = f.control<QPlainTextEdit>("composeEdit");
    compose->setFocus();
    typeText(compose, text);
    QTest::mouseClick(f.control<QPushButton>("sendButton"), Qt::LeftButton);

    QTRY_COMPARE(received().size(), 1);
    const std::string body = "Message from Ann to " + destination + ".\r\n\r\n" + bodyText.toStdString();
    QCOMPARE(received().front(), record("Ann", body, "annpc"));
    QTRY_COMPARE(int(f.ui.sendReports().size()), 1);
    QCOMPARE(f.ui.sendReports().front().kind, quorvel::SendReport::Kind::AllConfirmed);
    // The text stays, selected, so that typing replaces it.
    QCOMPARE(compose->toPlainText(), text);
    QCOMPARE(compose->textCursor().selectedText().size(), text.size());
    QVERIFY(compose->hasFocus());
}

void ComposingTest::allUsersTypedByHand() {
    ViewFixture f;
    useReceiverPort(f);
    quorvel::settings::FullName.write(*f.profile, "Ann");
    quorvel::AddressBookStore book(*f.profile);
    QVERIFY(book.WriteUser({}, "Bob", m_receiver->address(), true));
    QVERIFY(book.WriteUser({}, "Cid", m_receiver->address(), false));
    QVERIFY(book.WriteUser({}, "Dan", m_receiver->address(), true));
    QVERIFY(book.WriteUser("Friends", "Eve", m_receiver->address(), true));
    CZx20View& view = f.makeView();
    QCOMPARE(view.destinations().allUsers(), "Bob/" + m_receiver->address() + ";Dan/" + m_receiver->address() + ";");

    // Typed without completion: found by the search for the text, not by a pick.
    auto* combo = f.control<QComboBox>("destinationCombo");
    QCOMPARE(combo->currentIndex(), -1);
    combo->setEditText(u"< All users >"_s);
    f.control<QPlainTextEdit>("composeEdit")->setPlainText(u"Hi all\nsee you"_s);
    view.send();

    QTRY_COMPARE(received().size(), 2);  // the two active users of the root level
    const QByteArray expected = record("Ann", "Message from Ann to < All users >.\r\n\r\nHi all\r\nsee you", "");
    QCOMPARE(received().at(0), expected);
    QCOMPARE(received().at(1), expected);
    QCOMPARE(fileBytes(ViewFixture::dataFile(u"All Users.qrk"_s)), QByteArray("Hi all\r\nsee you"));
    QTRY_COMPARE(int(f.ui.sendReports().size()), 1);
    QCOMPARE(f.ui.sendReports().front().kind, quorvel::SendReport::Kind::AllConfirmed);
}

void ComposingTest::allUsersInOtherLetterCaseIsAnAddress() {
    ViewFixture f;
    useReceiverPort(f);
    quorvel::settings::Delay.write(*f.profile, 300);
    quorvel::AddressBookStore book(*f.profile);
    QVERIFY(book.WriteUser({}, "Bob", m_receiver->address(), true));
    QVERIFY(book.WriteUser({}, "Dan", m_receiver->address(), true));
    f.makeView();
    auto* combo = f.control<QComboBox>("destinationCombo");
    combo->setFocus();
    QTRY_VERIFY(combo->hasFocus());
    combo->setEditText(u"< all USERS >"_s);
    f.control<QPlainTextEdit>("composeEdit")->setPlainText(u"Hi"_s);
    // Clicking Send takes the focus from the box: its text must stay as typed.
    QTest::mouseClick(f.control<QPushButton>("sendButton"), Qt::LeftButton);
    QCOMPARE(combo->currentText(), u"< all USERS >"_s);

    // The text itself is the address list: one address that no host answers to.
    QTRY_COMPARE(int(f.ui.sendReports().size()), 1);
    QCOMPARE(f.ui.sendReports().front().unconfirmed, std::vector<std::string>{"< all USERS >"});
    QVERIFY(received().isEmpty());
    QVERIFY(!QFile::exists(ViewFixture::dataFile(u"All Users.qrk"_s)));
}

void ComposingTest::groupSendsToActiveMembersAndKeepsACopy() {
    ViewFixture f;
    useReceiverPort(f);
    quorvel::settings::FullName.write(*f.profile, "Ann");
    quorvel::AddressBookStore book(*f.profile);
    QVERIFY(book.WriteUser("Friends", "Ann", m_receiver->address(), true));
    QVERIFY(book.WriteUser("Friends", "Bob", m_receiver->address(), false));
    CZx20View& view = f.makeView();
    QCOMPARE(view.destinations().groupMembers().at(0), "Ann/" + m_receiver->address() + ";");

    auto* combo = f.control<QComboBox>("destinationCombo");
    pickItem(combo, u"< Friends >"_s);
    auto* compose = f.control<QPlainTextEdit>("composeEdit");
    QVERIFY(compose->hasFocus());
    QTest::keyClicks(compose, u"Hi friends"_s);
    view.send();

    QTRY_COMPARE(received().size(), 1);  // Bob is inactive
    QCOMPARE(received().front(), record("Ann", "Message from Ann to < Friends >.\r\n\r\nHi friends", ""));
    QCOMPARE(fileBytes(ViewFixture::dataFile(u"Friends.qrk"_s)), QByteArray("Hi friends"));
    QTRY_COMPARE(int(f.ui.sendReports().size()), 1);
    QCOMPARE(f.ui.sendReports().front().kind, quorvel::SendReport::Kind::AllConfirmed);

    // Typed in other letter case the text still finds the group; the copy keeps the group's name.
    QFile::remove(ViewFixture::dataFile(u"Friends.qrk"_s));
    combo->setEditText(u"< friends >"_s);
    compose->setPlainText(u"again"_s);
    view.send();
    QTRY_COMPARE(received().size(), 2);
    QCOMPARE(fileBytes(ViewFixture::dataFile(u"Friends.qrk"_s)), QByteArray("again"));
}

void ComposingTest::copyComesBackWhenTheGroupIsPicked() {
    ViewFixture f;
    useReceiverPort(f);
    quorvel::AddressBookStore book(*f.profile);
    QVERIFY(book.WriteUser("Friends", "Ann", m_receiver->address(), true));
    QVERIFY(book.CreateGroup("Work"));
    CZx20View& view = f.makeView();
    auto* combo = f.control<QComboBox>("destinationCombo");
    auto* compose = f.control<QPlainTextEdit>("composeEdit");

    pickItem(combo, u"< Friends >"_s);
    QTest::keyClicks(compose, u"line one"_s);
    QTest::keyClick(compose, Qt::Key_Return);
    QTest::keyClicks(compose, u"line two"_s);
    view.send();
    QTRY_COMPARE(received().size(), 1);
    QCOMPARE(fileBytes(ViewFixture::dataFile(u"Friends.qrk"_s)), QByteArray("line one\r\nline two"));

    // The user's own unsent words are not replaced by the copy.
    compose->setFocus();
    QTest::keyClicks(compose, u"my own words"_s);  // replaces the selected text
    pickItem(combo, u"< Work >"_s);
    pickItem(combo, u"< Friends >"_s);
    QCOMPARE(compose->toPlainText(), u"my own words"_s);

    // Emptied by the user, the box takes the copy, every line ended by a line break.
    compose->selectAll();
    QTest::keyClick(compose, Qt::Key_Delete);
    QTest::keyClicks(compose, u"   "_s);
    pickItem(combo, u"< Friends >"_s);
    QCOMPARE(compose->toPlainText(), u"line one\nline two\n"_s);
    QVERIFY(compose->hasFocus());
    QCOMPARE(compose->textCursor().selectedText().size(), compose->toPlainText().size());

    // Loading the copy leaves the box replaceable: a second pick loads it again.
    QFile copy(ViewFixture::dataFile(u"Friends.qrk"_s));
    QVERIFY(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
    copy.write("changed");
    copy.close();
    pickItem(combo, u"< Work >"_s);  // no copy file: nothing changes
    QCOMPARE(compose->toPlainText(), u"line one\nline two\n"_s);
    pickItem(combo, u"< Friends >"_s);
    QCOMPARE(compose->toPlainText(), u"changed\n"_s);
}

void ComposingTest::allUsersCopyComesBack() {
    ViewFixture f;
    useReceiverPort(f);
    quorvel::AddressBookStore book(*f.profile);
    QVERIFY(book.WriteUser({}, "Bob", "pc2", true));
    QVERIFY(book.WriteUser({}, "Dan", "pc4", true));
    QFile copy(ViewFixture::dataFile(u"All Users.qrk"_s));
    QVERIFY(copy.open(QIODevice::WriteOnly));
    copy.write("to everybody\r\n\r\nbye");
    copy.close();
    f.makeView();
    pickItem(f.control<QComboBox>("destinationCombo"), u"< All users >"_s);
    QCOMPARE(f.control<QPlainTextEdit>("composeEdit")->toPlainText(), u"to everybody\n\nbye\n"_s);
    // A user item has no copy.
    f.control<QPlainTextEdit>("composeEdit")->setPlainText(QString());
    pickItem(f.control<QComboBox>("destinationCombo"), u"Bob/pc2"_s);
    QCOMPARE(f.control<QPlainTextEdit>("composeEdit")->toPlainText(), QString());
}

void ComposingTest::emptyDestinationOnlySounds() {
    ViewFixture f;
    useReceiverPort(f);
    CZx20View& view = f.makeView();
    QSignalSpy elapsed(&view, &CZx20View::elapsedText);
    auto* combo = f.control<QComboBox>("destinationCombo");
    combo->setEditText(u"  \t "_s);
    f.control<QPlainTextEdit>("composeEdit")->setPlainText(u"Hi"_s);
    f.control<QPlainTextEdit>("composeEdit")->setFocus();
    view.send();
    QCOMPARE(f.sounds, QStringList{u"event:SystemQuestion"_s});
    QTRY_VERIFY(combo->hasFocus());
    QVERIFY(elapsed.isEmpty());
    QCOMPARE(quorvel::WorkerThread::running(), 0);
}

void ComposingTest::destinationNamingNobodyIsRefused_data() {
    QTest::addColumn<QString>("destination");
    QTest::newRow("separator") << u";"_s;
    QTest::newRow("separators and blanks") << u" ; ;"_s;
    QTest::newRow("group without active members") << u"< Idle >"_s;
    QTest::newRow("empty group") << u"< Empty >"_s;
}

// Nothing is sent and nothing reported as sent; the user is asked again for a destination.
void ComposingTest::destinationNamingNobodyIsRefused() {
    QFETCH(QString, destination);
    ViewFixture f;
    useReceiverPort(f);
    quorvel::AddressBookStore book(*f.profile);
    QVERIFY(book.WriteUser("Idle", "Ann", m_receiver->address(), false));
    QVERIFY(book.CreateGroup("Empty"));
    // The copies of what was sent to the groups before stay: the refused text never went out.
    for (const QString& name : {u"Idle.qrk"_s, u"Empty.qrk"_s}) {
        QFile copy(ViewFixture::dataFile(name));
        QVERIFY(copy.open(QIODevice::WriteOnly));
        copy.write("sent earlier");
    }
    CZx20View& view = f.makeView();
    QSignalSpy elapsed(&view, &CZx20View::elapsedText);
    QSignalSpy status(&view, &CZx20View::statusMessage);
    auto* combo = f.control<QComboBox>("destinationCombo");
    combo->setEditText(destination);
    f.control<QPlainTextEdit>("composeEdit")->setPlainText(u"Hi"_s);
    f.control<QPlainTextEdit>("composeEdit")->setFocus();
    view.send();
    QCOMPARE(f.sounds, QStringList{u"event:SystemQuestion"_s});
    QTRY_VERIFY(combo->hasFocus());
    QVERIFY(elapsed.isEmpty());
    QCOMPARE(status.size(), 1);
    QCOMPARE(quorvel::WorkerThread::running(), 0);
    QVERIFY(received().isEmpty());
    QCOMPARE(fileBytes(ViewFixture::dataFile(u"Idle.qrk"_s)), QByteArray("sent earlier"));
    QCOMPARE(fileBytes(ViewFixture::dataFile(u"Empty.qrk"_s)), QByteArray("sent earlier"));
}

void ComposingTest::groupNamedLikeTheProgramsOwnFileKeepsItsHandsOff_data() {
    QTest::addColumn<QString>("group");
    QTest::newRow("KillFile") << u"KillFile"_s;
    QTest::newRow("killfile") << u"killfile"_s;
    QTest::newRow("AUTOFILE") << u"AUTOFILE"_s;
    QTest::newRow("AutoFile") << u"AutoFile"_s;
    QTest::newRow("All Users") << u"All Users"_s;
    QTest::newRow("all users") << u"all users"_s;
}

// The word list, the auto-answer text and the all-users copy are never a group's copy: a
// send to such a group goes out without one, and picking the group loads none of them.
void ComposingTest::groupNamedLikeTheProgramsOwnFileKeepsItsHandsOff() {
    QFETCH(QString, group);
    ViewFixture f;
    useReceiverPort(f);
    quorvel::AddressBookStore book(*f.profile);
    QVERIFY(book.WriteUser(group.toStdString(), "Ann", m_receiver->address(), true));
    const QStringList ownFiles{u"KillFile.qrk"_s, u"AutoFile.qrk"_s, u"All Users.qrk"_s};
    for (const QString& name : ownFiles) {
        QFile file(ViewFixture::dataFile(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("own " + name.toLatin1());
    }
    CZx20View& view = f.makeView();
    auto* compose = f.control<QPlainTextEdit>("composeEdit");
    pickItem(f.control<QComboBox>("destinationCombo"), u"< "_s + group + u" >"_s);
    QCOMPARE(compose->toPlainText(), QString());
    QTest::keyClicks(compose, u"Hi"_s);
    view.send();
    QTRY_COMPARE(received().size(), 1);
    QVERIFY(TestBoxes::shown().isEmpty());
    for (const QString& name : ownFiles)
        QCOMPARE(fileBytes(ViewFixture::dataFile(name)), "own " + name.toLatin1());
    QCOMPARE(QDir(ViewFixture::dataFile(QString())).entryList(QDir::Files).size(), ownFiles.size());
}

void ComposingTest::unwritableCopyStopsTheSend() {
    ViewFixture f;
    useReceiverPort(f);
    quorvel::AddressBookStore book(*f.profile);
    QVERIFY(book.WriteUser("Friends", "Ann", m_receiver->address(), true));
    // A folder where the copy file should be: the file cannot be written.
    QVERIFY(QDir().mkpath(ViewFixture::dataFile(u"Friends.qrk"_s)));
    CZx20View& view = f.makeView();
    QSignalSpy elapsed(&view, &CZx20View::elapsedText);
    pickItem(f.control<QComboBox>("destinationCombo"), u"< Friends >"_s);
    QTest::keyClicks(f.control<QPlainTextEdit>("composeEdit"), u"Hi"_s);
    view.send();

    QCOMPARE(TestBoxes::shown().size(), 1);
    const quorvel::AppMessageBox::Shown box = TestBoxes::shown().front();
    QCOMPARE(box.icon, quorvel::AppMessageBox::Icon::Critical);
    QVERIFY2(box.text.contains(u"Friends.qrk"_s), qPrintable(box.text));
    QVERIFY2(box.text.contains(u"has not been sent"_s), qPrintable(box.text));
    QVERIFY(elapsed.isEmpty());
    // No send started: nothing runs that could still deliver.
    QCOMPARE(quorvel::WorkerThread::running(), 0);
    QVERIFY(received().isEmpty());
    QVERIFY(f.ui.sendReports().empty());
}

// Texts that no receiver would get whole: one larger than a receiver takes, and one holding
// what receivers take for the end of a message. Neither is sent, no copy is written, and a
// box tells why.
void ComposingTest::textNoReceiverTakesWholeIsRefused_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("told");
    QTest::newRow("larger than a receiver takes") << (QString(99, QLatin1Char('x')) + QLatin1Char('\n')).repeated(11000)
                                                  << QStringList{u"too large"_s, u"1048576 bytes"_s};
    QTest::newRow("end marker") << u"price\n/$7 each"_s
                                << QStringList{u"the text holds \"/$7\""_s, u"end of a message"_s};
}

void ComposingTest::textNoReceiverTakesWholeIsRefused() {
    QFETCH(QString, text);
    QFETCH(QStringList, told);
    ViewFixture f;
    useReceiverPort(f);
    quorvel::AddressBookStore book(*f.profile);
    QVERIFY(book.WriteUser("Friends", "Ann", m_receiver->address(), true));
    QFile copy(ViewFixture::dataFile(u"Friends.qrk"_s));
    QVERIFY(copy.open(QIODevice::WriteOnly));
    copy.write("sent earlier");
    copy.close();
    CZx20View& view = f.makeView();
    QSignalSpy elapsed(&view, &CZx20View::elapsedText);
    pickItem(f.control<QComboBox>("destinationCombo"), u"< Friends >"_s);
    f.control<QPlainTextEdit>("composeEdit")->setPlainText(text);
    view.send();

    QCOMPARE(TestBoxes::shown().size(), 1);
    const quorvel::AppMessageBox::Shown box = TestBoxes::shown().front();
    QCOMPARE(box.icon, quorvel::AppMessageBox::Icon::Warning);
    for (const QString& part : told)
        QVERIFY2(box.text.contains(part), qPrintable(box.text));
    QVERIFY(elapsed.isEmpty());
    QCOMPARE(quorvel::WorkerThread::running(), 0);
    QVERIFY(f.ui.sendReports().empty());
    QVERIFY(received().isEmpty());
    QCOMPARE(fileBytes(ViewFixture::dataFile(u"Friends.qrk"_s)), QByteArray("sent earlier"));
}

void ComposingTest::groupNameLeadingOutsideWritesNoCopy() {
    ViewFixture f;
    useReceiverPort(f);
    quorvel::settings::Delay.write(*f.profile, 300);
    // Such a name cannot be typed into the address book, but the store may still hold it.
    QVERIFY(f.store->writeString(quorvel::Profile::keyOf("AddressBook\\../outside"), "1Ann", m_receiver->address()));
    CZx20View& view = f.makeView();
    QSignalSpy elapsed(&view, &CZx20View::elapsedText);
    pickItem(f.control<QComboBox>("destinationCombo"), u"< ../outside >"_s);
    QTest::keyClicks(f.control<QPlainTextEdit>("composeEdit"), u"Hi"_s);
    view.send();
    // The send goes on without a copy file and without a box.
    QCOMPARE(elapsed.count(), 1);
    QTRY_COMPARE(int(f.ui.sendReports().size()), 1);
    QVERIFY(TestBoxes::shown().isEmpty());
    QVERIFY(!QFile::exists(ViewFixture::dataFile(u"../outside.qrk"_s)));
    QCOMPARE(QDir(ViewFixture::dataFile(QString())).entryList(QDir::Files), QStringList());
}

void ComposingTest::groupNameTooLongForACopyFileStillSends() {
    ViewFixture f;
    useReceiverPort(f);
    quorvel::AddressBookStore book(*f.profile);
    // A name the address book takes, but with ".qrk" too long for a file name.
    const std::string name(quorvel::AddressBookStore::kMaxNameLength, 'g');
    QVERIFY(book.WriteUser(name, "Ann", m_receiver->address(), true));
    CZx20View& view = f.makeView();
    pickItem(f.control<QComboBox>("destinationCombo"), QString::fromStdString("< " + name + " >"));
    QTest::keyClicks(f.control<QPlainTextEdit>("composeEdit"), u"Hi"_s);
    view.send();
    QTRY_COMPARE(received().size(), 1);
    QVERIFY(TestBoxes::shown().isEmpty());
    QCOMPARE(QDir(ViewFixture::dataFile(QString())).entryList(QDir::Files), QStringList());
}

void ComposingTest::keyboardSends() {
    ViewFixture f;
    useReceiverPort(f);
    CZx20View& view = f.makeView();
    auto* combo = f.control<QComboBox>("destinationCombo");
    auto* compose = f.control<QPlainTextEdit>("composeEdit");
    combo->setEditText(QString::fromStdString("Bob/" + m_receiver->address()));
    compose->setFocus();
    QTest::keyClicks(compose, u"one"_s);
    QTest::keyClick(compose, Qt::Key_Return);  // a line break, not a send
    QCOMPARE(compose->toPlainText(), u"one\n"_s);
    // A send would have started at the key: nothing runs and nothing was reported.
    QCOMPARE(quorvel::WorkerThread::running(), 0);
    QVERIFY(f.ui.sendReports().empty());
    QVERIFY(received().isEmpty());

    // Alt+Enter sends, even while the Send button is disabled.
    f.control<QPushButton>("sendButton")->setEnabled(false);
    QTest::keyClick(compose, Qt::Key_Return, Qt::AltModifier);
    QTRY_COMPARE(received().size(), 1);

    // Enter in the destination box presses the default button, once it is enabled again.
    f.control<QPushButton>("sendButton")->setEnabled(true);
    combo->setFocus();
    QTRY_VERIFY(combo->hasFocus());
    QTest::keyClick(combo, Qt::Key_Return);
    QTRY_COMPARE(received().size(), 2);
    Q_UNUSED(view);
}

void ComposingTest::enterInTheDestinationWithoutText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("how");  // "Enter", "keypad Enter", "Alt+Enter" or "Send button"
    QTest::addColumn<bool>("sends");
    QTest::newRow("Enter, no text") << u""_s << u"Enter"_s << false;
    QTest::newRow("keypad Enter, no text") << u""_s << u"keypad Enter"_s << false;
    QTest::newRow("Enter, only blanks") << u"  \n "_s << u"Enter"_s << false;
    QTest::newRow("Enter, a text") << u"Lunch?"_s << u"Enter"_s << true;
    QTest::newRow("Alt+Enter, no text") << u""_s << u"Alt+Enter"_s << true;
    QTest::newRow("Send button, no text") << u""_s << u"Send button"_s << true;
}

// Enter in the destination box sends only what has been written: with nothing written it
// goes to the compose box, where the message is written. Alt+Enter and the Send button
// send as they are told.
void ComposingTest::enterInTheDestinationWithoutText() {
    QFETCH(QString, text);
    QFETCH(QString, how);
    QFETCH(bool, sends);
    ViewFixture f;
    useReceiverPort(f);
    quorvel::settings::FullName.write(*f.profile, "Ann");
    f.makeView();
    auto* combo = f.control<QComboBox>("destinationCombo");
    auto* compose = f.control<QPlainTextEdit>("composeEdit");
    compose->setPlainText(text);
    combo->setEditText(QString::fromStdString("Bob/" + m_receiver->address()));
    combo->setFocus();
    QTRY_VERIFY(combo->hasFocus());

    if (how == u"Send button"_s)
        QTest::mouseClick(f.control<QPushButton>("sendButton"), Qt::LeftButton);
    else if (how == u"Alt+Enter"_s)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::AltModifier);
    else if (how == u"keypad Enter"_s)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    else
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    if (sends) {
        QTRY_COMPARE(received().size(), 1);
        const std::string body = "Message from Ann to Bob/" + m_receiver->address() + ".\r\n\r\n";
        QVERIFY(received().front().startsWith(QByteArray::fromStdString("Ann/$0" + body)));
        return;
    }
    // A send would have started at the key: nothing runs and nothing was reported.
    QCOMPARE(quorvel::WorkerThread::running(), 0);
    QVERIFY(f.ui.sendReports().empty());
    QVERIFY(compose->hasFocus());
    QCOMPARE(compose->toPlainText(), text);
    QCOMPARE(combo->currentText(), QString::fromStdString("Bob/" + m_receiver->address()));
    QVERIFY(received().isEmpty());
}

void ComposingTest::replyGoesToTheAnnouncedPort() {
    ViewFixture f;
    // Nothing listens on the own "TCP Port"; the copy at 127.0.0.1 announced the receiver's.
    const int announced = m_receiver->port();
    quorvel::settings::TcpPort.write(*f.profile, announced == 1 ? 2 : 1);
    quorvel::settings::FullName.write(*f.profile, "Ann");
    CZx20View& view = f.makeView();
    view.setAnnouncedPorts([announced](const std::string& address) -> std::optional<int> {
        return address == "127.0.0.1" ? std::optional<int>(announced) : std::nullopt;
    });
    f.control<QComboBox>("destinationCombo")->setEditText(u"bobpc/127.0.0.1"_s);
    f.control<QPlainTextEdit>("composeEdit")->setPlainText(u"Fine, thanks"_s);
    view.send();
    QTRY_COMPARE(received().size(), 1);
    // The message still names the destination as the user gave it.
    QCOMPARE(received().at(0), record("Ann", "Message from Ann to bobpc/127.0.0.1.\r\n\r\nFine, thanks", ""));
    QTRY_COMPARE(int(f.ui.sendReports().size()), 1);
    QCOMPARE(f.ui.sendReports().front().kind, quorvel::SendReport::Kind::AllConfirmed);
}

QTEST_MAIN(ComposingTest)
#include "composing_test.moc"
