// The Preferences sheet driven as a user would: opened from the frame's command, fields
// typed, presets pressed, OK and Cancel, and what the settings store, the word list file,
// the view and the listener make of it afterwards.
#include <algorithm>
#include <functional>
#include <optional>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTcpSocket>
#include <QTest>
#include <QToolBar>
#include <sqlite3.h>

#include "core/messages/WordFilter.h"
#include "core/net/CReceiveThread.h"
#include "core/platform/Paths.h"
#include "core/platform/ProfileStore.h"
#include "core/platform/ProgramStore.h"
#include "core/settings/ProfileValues.h"
#include "gui/app/QuorvelApplication.h"
#include "gui/desktop/AppMessageBox.h"
#include "gui/desktop/Resources.h"
#include "gui/preferences/CMyPropertySheet.h"
#include "gui/preferences/PreferencesPage.h"
#include "gui/widgets/CommandIds.h"
#include "support/FrameFixture.h"
#include "support/FreePort.h"
#include "support/PreferencesSheet.h"
#include "support/SeamGuard.h"

using namespace quorvel;
using quorvel::test::FrameFixture;
using quorvel::test::openPreferencesSheet;
using quorvel::test::OpenSheet;
using quorvel::test::TestBoxes;
using Answer = AppMessageBox::Answer;
using namespace Qt::StringLiterals;

namespace {

// The exact text of the question asked before the listening port changes. portChange compares the
// shown box's text to it character for character, CR LF line ends included, so any change to the
// sheet's wording must be made here too.
const QString kPortQuestion =
    QStringLiteral("You are change TCP/IP port for QuorvelMessenger!\r\nThis change probably means stop receiving "
                   "messages!\r\nChange TCP/IP port?\r\n(Answer 'NO' if you not sure)");

// The name is appended to dataFolderPath() with no separator added. This matches how the tests
// spell other data paths, such as dataFolderPath() + "outfiltered.txt".
QString dataFile(const char* name) { return QString::fromStdString(dataFolderPath()) + QLatin1String(name); }

// A file that cannot be opened gives the marker "<missing>" rather than an empty array. Comparing
// against QByteArray() therefore passes only for a file that exists and is empty, as
// pageNeverShownWritesNothing needs.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Truncates and replaces the whole file. On a failed open, QVERIFY records the failure and returns
// from this helper only; the calling test goes on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The QFile closes when it leaves scope, which flushes the bytes before the caller opens the
    // sheet or reads the file back.
    file.write(bytes);
}

// Whether something on this machine takes connections on port.
bool answers(int port) {
    // Tries a plain TCP connection to localhost and waits at most two seconds. A refused
    // connection ends the wait early, so a port that nothing listens on usually gives false
    // quickly.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    return socket.waitForConnected(2000);
}

// Tells "never written" apart from "written with its default". The test is only whether the name
// exists under "Settings", whatever value it holds.
bool stored(const Profile& profile, const char* name) {
    return profile.store().value(Profile::keyOf("Settings"), name).has_value();
}

// The controls of a page that Tab stops at, each once (a control and the part of it that
// takes the focus count as one).
QList<QWidget*> tabStops(QWidget* page) {
    // A widget is a stop when Tab can focus it, it would be visible were the page shown, and it
    // has no focus proxy. When a proxy exists, the widget that does take the focus is counted
    // instead.
    const auto isStop = [page](const QWidget* widget) {
        return (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->isVisibleTo(page) &&
               !widget->focusProxy();
    };
    QList<QWidget*> stops;
    for (QWidget* widget : page->findChildren<QWidget*>()) {
        bool inStop = false;
        // Walks up to the page, but not including it. A widget that lies inside another stop is
        // dropped. Example: if control C is a stop and its child E is one too, E's walk meets C,
        // so only C is kept.
        for (QWidget* up = widget->parentWidget(); up && up != page; up = up->parentWidget())
            inStop = inStop || isStop(up);
        if (isStop(widget) && !inStop)
            stops.append(widget);
    }
    return stops;
}

// The stops as they stand on the page: rows top to bottom, each left to right. A control
// belongs to a row when its middle lies within the height of the row's first control.
QStringList byPosition(QWidget* page, QList<QWidget*> stops) {
    // Geometry in page coordinates, so that controls held in different nested layouts are compared
    // on one frame.
    const auto place = [page](const QWidget* widget) { return QRect(widget->mapTo(page, QPoint()), widget->size()); };
    // First sorts by top edge. The sort is stable, so controls with equal tops keep their
    // findChildren order until the row sort below.
    std::stable_sort(stops.begin(), stops.end(),
                     [&](const QWidget* a, const QWidget* b) { return place(a).top() < place(b).top(); });
    QStringList names;
    // Each pass starts a row at the highest remaining control and takes the following controls
    // whose vertical middle is at or above that first control's bottom. Example: the first spans y
    // 10..29. A button at 12..40 has middle 26, so it joins the row. A field at 40..59 has middle
    // 49, so it starts the next row.
    for (qsizetype first = 0; first < stops.size();) {
        const QRect rowArea = place(stops[first]);
        qsizetype end = first + 1;
        while (end < stops.size() && place(stops[end]).center().y() <= rowArea.bottom())
            ++end;
        // Within one row, orders the controls by left edge only. Object names are what gets
        // compared, so every stop should have a distinct one.
        std::stable_sort(stops.begin() + first, stops.begin() + end,
                         [&](const QWidget* a, const QWidget* b) { return place(a).left() < place(b).left(); });
        for (qsizetype i = first; i < end; ++i)
            names.append(stops[i]->objectName());
        first = end;
    }
    return names;
}

// The stops in the order Tab visits them, from the page on.
QStringList byTab(QWidget* page, const QList<QWidget*>& stops) {
    // The focus chain covers the whole window and is circular. Walking from the page round to the
    // page again visits each widget once. Only the page's stops are kept, in the order Tab would
    // reach them; the OK and Cancel buttons and labels are skipped.
    QStringList names;
    for (QWidget* widget = page->nextInFocusChain(); widget != page; widget = widget->nextInFocusChain())
        if (stops.contains(widget))
            names.append(widget->objectName());
    return names;
}

// A settings store, a data folder and a frame of their own; the real sheet behind the
// frame's "&Preferences..." command. The test's steps run while the sheet is open.
struct SheetFixture : FrameFixture {
    // Empties the data folder first, so that a word list or log file left by an earlier test
    // cannot be read back. It then creates the folders and the frame, and offers Preferences for
    // this profile. commandIsOfferedEverywhere shows that the command stays disabled without that
    // last call.
    SheetFixture() {
        QDir(QString::fromStdString(dataFolderPath())).removeRecursively();
        createFolders(dataFolderPath());
        create();
        offerPreferences(*frame, profile);
    }

    // Opens the sheet through the command and runs steps on it, shown. False when no sheet
    // was opened.
    bool openPreferences(const std::function<void(const OpenSheet&)>& steps) {
        // The steps run while the sheet is shown. The result only says whether a sheet opened,
        // which is why every test wraps the call in QVERIFY.
        return openPreferencesSheet(*frame, steps);
    }

    // The listener the frame starts listens on the profile's port.
    void listenOnProfilePort() {
        // The starter builds the receive thread on whatever port the profile holds. Tests must
        // therefore write the port before calling this, as onlyTheSignatureChangedKeepsTheListener
        // and portChange do.
        frame->setListenerStarter([this] { return CReceiveThread::start(ui, profile); });
        frame->startBackgroundWork();
    }
};

}  // namespace

class PreferencesTest : public QObject {
    Q_OBJECT
private slots:
    // Resources are loaded once, before the first test function.
    void initTestCase() { initResources(); }
    // The guard is held in an optional so it can be built in init and destroyed in cleanup. Each
    // test function, and each data row, runs under a guard of its own.
    void init() { m_seams.emplace(); }
    void cleanup() { m_seams.reset(); }

    void commandIsOfferedEverywhere();
    void openingTwiceDoesNothing();
    void texts();
    void onlyTheSignatureChangedKeepsTheListener();
    void portChange_data();
    void portChange();
    void cancelStillReloadsTheView();
    void presets_data();
    void presets();
    void presetButtonsFillTheirField();
    void refusedValues_data();
    void refusedValues();
    void pageNeverShownWritesNothing();
    void overlongStoredTextsAreCutAndSaid_data();
    void overlongStoredTextsAreCutAndSaid();
    void interfacePageWritesItsChoices();
    void wordListWrittenExactlyAsTyped();
    void storeThatTakesNothingKeepsTheSheetOpen();
    void storeAnotherProgramLocksIsNamed();
    void wordListThatCannotBeWrittenUndoesTheSettings();
    void wordListTakesItsPlaceOnlyWithTheSettings();
    void logFileBrowse();
    void soundFileBrowse();
    void tabStopsFollowThePage_data();
    void tabStopsFollowThePage();

private:
    std::optional<test::SeamGuard> m_seams;
};

// The one Preferences command is reachable from the frame's command, the tool bar and the tray.
// Both entries stay disabled until offerPreferences gives the frame a profile, and are enabled
// after it.
void PreferencesTest::commandIsOfferedEverywhere() {
    FrameFixture env;
    env.create();
    QAction* menuItem = env.frame->commandAction(command::Preferences);
    QAction* trayItem = nullptr;
    // The tray entry is matched by its visible text, mnemonic included. If several entries match,
    // the last one is kept.
    for (QAction* action : env.frame->trayMenu()->actions()) {
        if (action->text() == QStringLiteral("&Preferences"))
            trayItem = action;
    }
    QVERIFY(trayItem);
    QVERIFY(env.frame->toolBar()->actions().contains(menuItem));
    QVERIFY(!menuItem->isEnabled());
    QVERIFY(!trayItem->isEnabled());

    offerPreferences(*env.frame, env.profile);
    QVERIFY(menuItem->isEnabled());
    QVERIFY(trayItem->isEnabled());
}

void PreferencesTest::openingTwiceDoesNothing() {
    SheetFixture env;
    // Counts how often the steps run. A second sheet would run them again and would add a second
    // entry to TestBoxes::shown().
    int sheets = 0;
    QVERIFY(env.openPreferences([&](const OpenSheet&) {
        ++sheets;
        // Both routes are triggered while the sheet is still open. Neither may open another sheet,
        // which the single recorded box named preferencesSheet confirms below.
        env.frame->commandAction(command::Preferences)->trigger();
        for (QAction* action : env.frame->trayMenu()->actions()) {
            if (action->text() == QStringLiteral("&Preferences"))
                action->trigger();
        }
    }));
    QCOMPARE(sheets, 1);
    QCOMPARE(TestBoxes::shown().size(), 1);
    QCOMPARE(TestBoxes::shown().first().dialog, QStringLiteral("preferencesSheet"));
    // By now the steps have returned and the sheet has closed. inPreferences is false again, which
    // is what lets the second open below succeed.
    QVERIFY(!env.frame->inPreferences());

    // Once closed it opens again.
    QVERIFY(env.openPreferences([](const OpenSheet&) {}));
}

// What the user reads on each page, with the mnemonics.
void PreferencesTest::texts() {
    SheetFixture env;
    QVERIFY(env.openPreferences([](const OpenSheet& open) {
        QCOMPARE(open.sheet.windowTitle(), QStringLiteral("Preferences"));
        // Four pages. The sheet opens on the first one, General, as activePage() checks below.
        QCOMPARE(open.sheet.pageCount(), 4);
        const auto* tabs = open.control<QTabWidget>("preferencesTabs");
        QCOMPARE(tabs->tabText(0), QStringLiteral("General"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("Interface"));
        QCOMPARE(tabs->tabText(2), QStringLiteral("Filtering"));
        QCOMPARE(tabs->tabText(3), QStringLiteral("E-mail"));
        QCOMPARE(open.sheet.activePage(), 0);
        QCOMPARE(open.button("okButton")->text(), QStringLiteral("OK"));
        // OK is the default button, so Enter in a single-line field presses it.
        QVERIFY(open.control<QPushButton>("okButton")->isDefault());
        QCOMPARE(open.button("cancelButton")->text(), QStringLiteral("Cancel"));

        QStringList labels;
        // findChildren searches the whole sheet, so labels on tabs that are not shown are
        // collected as well.
        for (const QLabel* label : open.sheet.findChildren<QLabel*>())
            labels.append(label->text());
        for (const char* text :
             {"User Information", "&Your Full Name:", "Y&our System Name:", "Your &AutoSignature:", "Network Settings",
              "&TCP/IP Port:", "&Delay, ms:", "Your I&P Address:", "When you press close program button:",
              "Rules for message filtering",
              "Message with one or more words from following comma-separated list will not be displaed and worry "
              "you. If you want to use this feature - just enter \"annoying\" words:"}) {
            // On failure, the missing text is printed as the message.
            QVERIFY2(labels.contains(QLatin1String(text)), text);
        }
        // Each button's object name is paired with its exact text. Trailing spaces and mnemonics
        // are compared as they stand.
        const QList<QPair<const char*, const char*>> buttons = {
            {"defaultPortButton", "D&efault"},
            {"lanButton", "&LAN"},
            {"internetButton", "&Internet"},
            {"closeAskRadio", "&Ask confirmation for close program"},
            {"closeMinimizeRadio", "&Minimize window"},
            {"closeWithoutPromptRadio", "&Close program without prompting"},
            {"displaySendOkCheck", "&Don't display 'OK' if sent successfully "},
            {"minOnDelLastCheck", "Mi&nimize program when last message deleted"},
            {"dontAutoLastCheck", "Don't &go automatically to last received message"},
            {"storeAndLoadCheck", "Use files to automatically saving and restoring messages "},
            {"enableSoundCheck", "&Play this sound when new message arrives:"},
            {"soundBrowseButton", "&Browse..."},
            {"discoveryCheck", "&Find others on the network"},
            {"dontDuplicateCheck", "&Don't display duplicated messages"},
            {"onlyKnowUsersCheck", "&Allow message receive only from Address Book-know users."},
            {"saveDeadCheck", "&Save outfiltered message(s) to file: "},
            {"deadFileBrowseButton", "&Browse..."},
        };
        for (const auto& [name, text] : buttons)
            QCOMPARE(open.control<QAbstractButton>(name)->text(), QLatin1String(text));
        // The IP address field only displays the address; typing into it is refused.
        QVERIFY(open.edit("ipAddressEdit")->isReadOnly());
    }));
}

void PreferencesTest::onlyTheSignatureChangedKeepsTheListener() {
    SheetFixture env;
    // A free port is stored first so the listener can bind. QTRY then waits until the thread
    // reports a non-zero port, meaning it is listening.
    settings::TcpPort.write(env.profile, testsupport::freeListeningPort());
    env.listenOnProfilePort();
    const auto listener = env.frame->listener();
    QVERIFY(listener);
    QTRY_VERIFY(listener->port() != 0);

    QVERIFY(env.openPreferences([](const OpenSheet& open) {
        open.control<QPlainTextEdit>("signatureEdit")->setFocus();
        // The field gets the focus first so the key clicks land in it. Only the signature changes,
        // so OK must not ask the port question.
        QTest::keyClicks(open.control<QPlainTextEdit>("signatureEdit"), QStringLiteral("Ann"));
        open.ok();
        QVERIFY(!open.sheet.isVisible());
    }));
    QCOMPARE(settings::Signature.read(env.profile), std::string("Ann"));
    // The only recorded box is the sheet itself. The same listener object remains and has not
    // ended, and the view reloaded its settings once.
    QCOMPARE(TestBoxes::shown().size(), 1);  // the sheet; no question
    QCOMPARE(env.frame->listener(), listener);
    QVERIFY(!listener->ended());
    QCOMPARE(env.view->settingsReloads, 1);
    // onExit ends the listener. Waiting for the end keeps its thread from outliving the fixture.
    env.frame->onExit();
    QVERIFY(listener->waitForEnd(5000));
}

void PreferencesTest::portChange_data() {
    // One row per answer to the port question, passed as an int and turned back into Answer in
    // portChange.
    QTest::addColumn<int>("answer");
    QTest::newRow("Yes") << int(Answer::Yes);
    QTest::newRow("No") << int(Answer::No);
}

void PreferencesTest::portChange() {
    QFETCH(int, answer);
    const bool yes = Answer(answer) == Answer::Yes;
    SheetFixture env;
    // Two free ports that differ. The loop asks again until the helper hands out a port other than
    // the first.
    const int oldPort = testsupport::freeListeningPort();
    int newPort = testsupport::freeListeningPort();
    while (newPort == oldPort)
        newPort = testsupport::freeListeningPort();
    // Both must lie within the range the sheet accepts: refusedValues shows the lower bound is
    // 1025.
    QVERIFY(oldPort >= 1025 && newPort >= 1025);
    settings::TcpPort.write(env.profile, oldPort);
    env.listenOnProfilePort();
    const auto first = env.frame->listener();
    QVERIFY(first);
    // Waits until the first listener is bound to the old port, so that any later change is
    // observable.
    QTRY_COMPARE(first->port(), oldPort);

    // The answer is queued before the sheet opens, because the question is shown while OK is being
    // handled.
    TestBoxes::setNextAnswer(Answer(answer));
    QVERIFY(env.openPreferences([&](const OpenSheet& open) {
        open.type("portEdit", QString::number(newPort));
        // A second field changes as well, to show that the rest of the page is stored whatever the
        // answer.
        open.type("fullNameEdit", QStringLiteral("Ann"));
        open.ok();
        QVERIFY(!open.sheet.isVisible());
        // Refused, the field goes back to the port in use.
        QCOMPARE(open.edit("portEdit")->text(), QString::number(yes ? newPort : oldPort));
    }));

    // Index 1, because entry 0 is the sheet itself.
    const auto& question = TestBoxes::shown().at(1);
    QCOMPARE(question.caption, QStringLiteral("Change TCP/IP Port?"));
    QCOMPARE(question.text, kPortQuestion);
    QCOMPARE(question.icon, AppMessageBox::Icon::Critical);
    QCOMPARE(question.buttons, AppMessageBox::Buttons::YesNo);
    // The rest of the page is written either way.
    QCOMPARE(settings::FullName.read(env.profile), std::string("Ann"));
    QCOMPARE(settings::TcpPort.read(env.profile), yes ? newPort : oldPort);

    const auto now = env.frame->listener();
    QVERIFY(now);
    // On Yes, a new listener replaces the first, which ends. The new one answers on the new port,
    // and the old port stops answering; QTRY allows for closing taking a moment. On No, the first
    // listener keeps running on the old port.
    if (yes) {
        QVERIFY(now != first);
        QVERIFY(first->waitForEnd(5000));
        QTRY_COMPARE(now->port(), newPort);
        QVERIFY(answers(newPort));
        QTRY_VERIFY(!answers(oldPort));
    } else {
        QCOMPARE(now, first);
        QVERIFY(!first->ended());
        QVERIFY(answers(oldPort));
    }
    env.frame->onExit();
    QVERIFY(now->waitForEnd(5000));
}

void PreferencesTest::cancelStillReloadsTheView() {
    SheetFixture env;
    // A General field is typed and an Interface choice clicked, then Cancel. Neither is stored,
    // yet the view still reloads its settings once.
    QVERIFY(env.openPreferences([](const OpenSheet& open) {
        open.type("fullNameEdit", QStringLiteral("Ann"));
        open.show(CMyPropertySheet::Interface);
        open.control<QRadioButton>("closeWithoutPromptRadio")->click();
        open.cancel();
        QVERIFY(!open.sheet.isVisible());
    }));
    QCOMPARE(env.view->settingsReloads, 1);
    QVERIFY(!stored(env.profile, "Full Name"));
    QVERIFY(!stored(env.profile, "CloseAsk"));
}

void PreferencesTest::presets_data() {
    // Each row gives the stored port and delay, an optional typed delay, and the enabled state
    // expected for each preset button.
    QTest::addColumn<int>("storedPort");
    QTest::addColumn<int>("storedDelay");
    QTest::addColumn<QString>("typedDelay");  // empty: nothing typed
    QTest::addColumn<bool>("defaultPort");
    QTest::addColumn<bool>("lan");
    QTest::addColumn<bool>("internet");

    // The rows show each button is enabled only when its field differs from the preset: Default
    // against 7777, LAN against 3000, Internet against 60000. In row "03000 typed", the text 03000
    // differs from 3000, so LAN stays enabled although the number is equal.
    QTest::newRow("defaults") << 7777 << 3000 << QString() << false << false << true;
    QTest::newRow("Internet delay stored") << 8000 << 60000 << QString() << true << true << false;
    QTest::newRow("03000 typed") << 7777 << 60000 << QStringLiteral("03000") << false << true << true;
    QTest::newRow("60000 typed") << 7777 << 3000 << QStringLiteral("60000") << false << true << false;
}

void PreferencesTest::presets() {
    QFETCH(int, storedPort);
    QFETCH(int, storedDelay);
    QFETCH(QString, typedDelay);
    QFETCH(bool, defaultPort);
    QFETCH(bool, lan);
    QFETCH(bool, internet);
    SheetFixture env;
    settings::TcpPort.write(env.profile, storedPort);
    settings::Delay.write(env.profile, storedDelay);
    QVERIFY(env.openPreferences([&](const OpenSheet& open) {
        QCOMPARE(open.edit("portEdit")->text(), QString::number(storedPort));
        QCOMPARE(open.edit("delayEdit")->text(), QString::number(storedDelay));
        // The typed delay replaces the field's text before the buttons are checked, so enabling
        // follows typing and not only the stored value.
        if (!typedDelay.isEmpty())
            open.type("delayEdit", typedDelay);
        QCOMPARE(open.button("defaultPortButton")->isEnabled(), defaultPort);
        QCOMPARE(open.button("lanButton")->isEnabled(), lan);
        QCOMPARE(open.button("internetButton")->isEnabled(), internet);
    }));
}

void PreferencesTest::presetButtonsFillTheirField() {
    SheetFixture env;
    settings::TcpPort.write(env.profile, 8000);
    settings::Delay.write(env.profile, 5000);
    QVERIFY(env.openPreferences([](const OpenSheet& open) {
        // Each press names a button, the field it fills and the text the field must then hold.
        const struct {
            const char* button;
            const char* field;
            const char* text;
        } presses[] = {{"defaultPortButton", "portEdit", "7777"},
                       {"internetButton", "delayEdit", "60000"},
                       {"lanButton", "delayEdit", "3000"}};
        // Each press must fill its field, select the whole text, move the focus there, disable its
        // own button, and leave OK as the default. LAN comes after Internet, so the delay ends at
        // 3000, which OK stores.
        for (const auto& press : presses) {
            QTest::mouseClick(open.button(press.button), Qt::LeftButton);
            QLineEdit* field = open.edit(press.field);
            QCOMPARE(field->text(), QLatin1String(press.text));
            QCOMPARE(field->selectedText(), QLatin1String(press.text));
            // QTRY, since the focus change may arrive only after pending events are processed.
            QTRY_VERIFY(field->hasFocus());
            QVERIFY(!open.button(press.button)->isEnabled());
            QVERIFY(open.control<QPushButton>("okButton")->isDefault());
        }
        open.ok();
    }));
    // The port preset changed 8000 to 7777, so OK asks the port question. No answer was queued,
    // and the stored port stays 8000.
    QCOMPARE(settings::Delay.read(env.profile), 3000);
    // The preset port is a port change like any other: asked, and refused by default.
    QCOMPARE(TestBoxes::shown().at(1).caption, QStringLiteral("Change TCP/IP Port?"));
    QCOMPARE(settings::TcpPort.read(env.profile), 8000);
}

void PreferencesTest::refusedValues_data() {
    // Each row names a field, the text put in it and the exact warning OK must show.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refusal");

    // Per the expected texts, ports below 1025 or above 65535 and delays outside 1..600000 get
    // range warnings. A non-number or empty field is asked for a positive integer, and a signature
    // of 257 characters is one over the 256 allowed.
    const QString portRange = QStringLiteral("TCP/IP Port:\r\nPlease enter an integer between 1025 and 65535.");
    const QString delayRange = QStringLiteral("Delay, ms:\r\nPlease enter an integer between 1 and 600000.");
    QTest::newRow("system port") << "portEdit"
                                 << "80" << portRange;
    QTest::newRow("port above range") << "portEdit"
                                      << "65536" << portRange;
    QTest::newRow("port not a number") << "portEdit"
                                       << "77a" << QStringLiteral("TCP/IP Port:\r\nPlease enter a positive integer.");
    QTest::newRow("no delay") << "delayEdit"
                              << "0" << delayRange;
    QTest::newRow("delay above range") << "delayEdit"
                                       << "600001" << delayRange;
    QTest::newRow("empty delay") << "delayEdit"
                                 << "" << QStringLiteral("Delay, ms:\r\nPlease enter a positive integer.");
    QTest::newRow("long signature") << "signatureEdit" << QString(257, QLatin1Char('s'))
                                    << QStringLiteral(
                                           "Your AutoSignature:\r\nPlease enter no more than 256 characters.");
}

void PreferencesTest::refusedValues() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    SheetFixture env;
    // The object name as Latin-1 bytes, for the lookups that take const char*.
    const QByteArray fieldName = field.toLatin1();
    QVERIFY(env.openPreferences([&](const OpenSheet& open) {
        // A full name is typed too. Had OK stored anything, "Full Name" would show up in the
        // store.
        open.type("fullNameEdit", QStringLiteral("Ann"));
        // The signature is a QPlainTextEdit, not a line edit, so its text is set directly instead
        // of through type().
        if (field == QStringLiteral("signatureEdit"))
            open.control<QPlainTextEdit>("signatureEdit")->setPlainText(text);
        else
            open.type(fieldName.constData(), text);
        // The user looks at another page when pressing OK: the refusal brings the field back.
        open.show(CMyPropertySheet::Filtering);
        open.ok();

        // Entry 0 is the sheet and entry 1 the warning. The sheet stays open and returns to
        // General, where every row's field lives.
        QCOMPARE(TestBoxes::shown().size(), 2);
        QCOMPARE(TestBoxes::shown().last().text, refusal);
        QCOMPARE(TestBoxes::shown().last().icon, AppMessageBox::Icon::Warning);
        QVERIFY(open.sheet.isVisible());
        QCOMPARE(open.sheet.activePage(), int(CMyPropertySheet::General));
        QWidget* refused = open.control<QWidget>(fieldName.constData());
        // QTRY, since the focus reaches the refused field only after the warning box has returned.
        QTRY_VERIFY(refused->hasFocus());
        open.cancel();
    }));
    // After Cancel nothing is stored and no word list file is created.
    QVERIFY(!stored(env.profile, "Full Name"));
    QVERIFY(!stored(env.profile, "TCP Port"));
    QVERIFY(!QFile::exists(dataFile(kWordListFileName)));
}

void PreferencesTest::overlongStoredTextsAreCutAndSaid_data() {
    // Columns: the setting name, the page that holds its field, the field, the raw stored text,
    // what the field shows, and the start of the notice.
    QTest::addColumn<QString>("name");  // the value in "Settings"
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("field");   // its field's object name
    QTest::addColumn<QString>("stored");  // as a hand-edited store holds it
    QTest::addColumn<QString>("shown");   // what the field shows, and OK then stores (LF: CR LF)
    QTest::addColumn<QString>("notice");  // what the page says; empty: nothing
    // 1 << 20, which is 1048576 characters.
    const QString megabyte(1 << 20, u'x');
    // Stored: "Ann\r\n" plus the megabyte, 5 + 1048576 = 1048581 characters, the count in the
    // notice. The cut keeps the first 256 stored characters, "Ann\r\n" plus 251 x's. Shown with
    // LF, that is 255 characters.
    QTest::newRow("signature of a megabyte")
        << u"Signature"_s << 0 << u"signatureEdit"_s << u"Ann\r\n"_s + megabyte << u"Ann\n"_s + megabyte.left(251)
        << u"Your AutoSignature: the stored text has 1048581 characters, more than this field holds; it shows the "
           u"first 256. OK stores the text as shown, Cancel keeps the stored one."_s;
    // Exactly 256 characters fit, so the text is shown whole and no notice appears.
    QTest::newRow("signature that fits") << u"Signature"_s << 0 << u"signatureEdit"_s << QString(256, u's')
                                         << QString(256, u's') << QString();
    // 40000 characters cut to 32767, the count the notice names. The system name row cuts 32768 to
    // 32767, and the sound file row cuts 40001 to "/" plus 32766. Notices are matched by their
    // start only, so some rows give just a prefix.
    QTest::newRow("full name") << u"Full Name"_s << 0 << u"fullNameEdit"_s << QString(40000, u'\u00e9')
                               << QString(32767, u'\u00e9')
                               << u"Your Full Name: the stored text has 40000 characters, more than this field "
                                  u"holds; it shows the first 32767. OK stores the text as shown, Cancel keeps the "
                                  u"stored one."_s;
    QTest::newRow("system name") << u"System Name"_s << 0 << u"systemNameEdit"_s << QString(32768, u'y')
                                 << QString(32767, u'y') << u"Your System Name: the stored text has 32768"_s;
    QTest::newRow("sound file") << u"SoundFile"_s << 1 << u"soundFileEdit"_s << u"/"_s + QString(40000, u's')
                                << u"/"_s + QString(32766, u's')
                                << u"Play this sound when new message arrives: the stored text has 40001"_s;
}

// A hand-edited store may hold more than a field takes (a signature of a megabyte froze the
// window for most of a minute): the field shows what it holds and the page says so; Cancel
// leaves the stored text alone, OK stores what was shown.
void PreferencesTest::overlongStoredTextsAreCutAndSaid() {
    QFETCH(QString, name);
    QFETCH(int, page);
    QFETCH(QString, field);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QFETCH(QString, notice);
    SheetFixture env;
    const std::string key = name.toStdString();
    // Written raw through writeString, not through the typed setting, as a hand edit of the store
    // would hold it.
    QVERIFY(env.profile.writeString("Settings", key, stored.toStdString()));
    // Reads the field whether it is a multi-line or a single-line edit.
    const auto fieldText = [&](const OpenSheet& open) {
        QWidget* control = open.control<QWidget>(field.toLatin1().constData());
        if (auto* lines = qobject_cast<QPlainTextEdit*>(control))
            return lines->toPlainText();
        return qobject_cast<QLineEdit*>(control)->text();
    };
    // Empty when the notice label is absent or hidden on the sheet, which is what rows without a
    // notice expect.
    const auto noticeText = [](const OpenSheet& open) {
        auto* label = open.sheet.findChild<QLabel*>(u"overlongNotice"_s);
        return label && label->isVisibleTo(&open.sheet) ? label->text() : QString();
    };

    // The third argument opens the sheet on the field's page. The notice is checked there, then
    // Cancel is pressed.
    QVERIFY(openPreferencesSheet(
        *env.frame,
        [&](const OpenSheet& open) {
            QCOMPARE(fieldText(open), shown);
            QVERIFY2(notice.isEmpty() ? noticeText(open).isEmpty() : noticeText(open).startsWith(notice),
                     qPrintable(noticeText(open)));
            open.cancel();
        },
        page));
    // After Cancel, the stored text is unchanged to the character.
    QCOMPARE(QString::fromStdString(env.profile.readString("Settings", key, {})), stored);

    // OK with nothing touched stores the cut text, with each LF turned back into CR LF. For the
    // signature that is "Ann\r\n" plus 251 x's, 256 characters.
    QVERIFY(openPreferencesSheet(
        *env.frame, [&](const OpenSheet& open) { open.ok(); }, page));
    QCOMPARE(QString::fromStdString(env.profile.readString("Settings", key, {})),
             QString(shown).replace(u'\n', u"\r\n"_s));
}

void PreferencesTest::pageNeverShownWritesNothing() {
    SheetFixture env;
    // OK with only General seen stores General's values. None of the Interface or Filtering names
    // are stored, and no word list file is written.
    QVERIFY(env.openPreferences([](const OpenSheet& open) { open.ok(); }));
    QVERIFY(stored(env.profile, "Full Name"));
    QVERIFY(stored(env.profile, "Delay"));
    // Each name is printed if it turns out stored.
    for (const char* name : {"CloseAsk", "SoundFile", "EnableSound", "OnlyKnowUsers", "DeadFileName", "SaveDead"})
        QVERIFY2(!stored(env.profile, name), name);
    QVERIFY(!QFile::exists(dataFile(kWordListFileName)));

    // Looked at, the Filtering page writes its values and its (empty) list; Interface still nothing.
    QVERIFY(env.openPreferences([](const OpenSheet& open) {
        open.show(CMyPropertySheet::Filtering);
        open.show(CMyPropertySheet::General);
        open.ok();
    }));
    QCOMPARE(settings::readDeadFileName(env.profile), dataFolderPath() + "outfiltered.txt");
    QVERIFY(stored(env.profile, "DeadFileName"));
    QVERIFY(stored(env.profile, "DontDuplicate"));
    // Empty bytes, not "<missing>": the file now exists and holds nothing.
    QCOMPARE(fileBytes(dataFile(kWordListFileName)), QByteArray());
    QVERIFY(!stored(env.profile, "CloseAsk"));
}

void PreferencesTest::interfacePageWritesItsChoices() {
    SheetFixture env;
    // EnableSound is stored as 1 so the sound check starts checked and the click below turns it
    // off.
    settings::EnableSound.write(env.profile, 1);
    QVERIFY(env.openPreferences([](const OpenSheet& open) {
        open.show(CMyPropertySheet::Interface);
        // Unstored choices open with Ask selected and the sound file "receive.wav". Notifications
        // starts checked and discovery unchecked, and each click below flips one of them.
        QVERIFY(open.control<QRadioButton>("closeAskRadio")->isChecked());
        QCOMPARE(open.edit("soundFileEdit")->text(), QStringLiteral("receive.wav"));
        open.control<QRadioButton>("closeMinimizeRadio")->click();
        open.control<QCheckBox>("storeAndLoadCheck")->click();
        open.control<QCheckBox>("enableSoundCheck")->click();
        open.type("soundFileEdit", QStringLiteral("/tmp/ring.wav"));
        QVERIFY(open.control<QCheckBox>("notificationsCheck")->isChecked());
        open.control<QCheckBox>("notificationsCheck")->click();
        QVERIFY(!open.control<QCheckBox>("discoveryCheck")->isChecked());
        open.control<QCheckBox>("discoveryCheck")->click();
        open.ok();
    }));
    // Every choice is stored, including DisplaySendOK, which was never touched: a page that has
    // been shown writes all of its values.
    QCOMPARE(settings::Notifications.read(env.profile), 0);
    QCOMPARE(settings::CloseAsk.read(env.profile), 1);
    QCOMPARE(settings::Discovery.read(env.profile), 1);
    QCOMPARE(settings::StoreAndLoad.read(env.profile), 1);
    QCOMPARE(settings::EnableSound.read(env.profile), 0);
    QCOMPARE(settings::DisplaySendOK.read(env.profile), 0);
    QVERIFY(stored(env.profile, "DisplaySendOK"));
    QCOMPARE(settings::SoundFile.read(env.profile), std::string("/tmp/ring.wav"));

    // The sheet opens on what is stored.
    QVERIFY(env.openPreferences([](const OpenSheet& open) {
        open.show(CMyPropertySheet::Interface);
        QVERIFY(open.control<QRadioButton>("closeMinimizeRadio")->isChecked());
        QVERIFY(open.control<QCheckBox>("storeAndLoadCheck")->isChecked());
        QVERIFY(!open.control<QCheckBox>("enableSoundCheck")->isChecked());
        QVERIFY(!open.control<QCheckBox>("notificationsCheck")->isChecked());
        QVERIFY(open.control<QCheckBox>("discoveryCheck")->isChecked());
        open.cancel();
    }));
}

void PreferencesTest::wordListWrittenExactlyAsTyped() {
    SheetFixture env;
    // Read line by line, each line followed by a line end, whatever ends it in the file.
    writeFile(dataFile(kWordListFileName), "spam\nfree money");
    QVERIFY(env.openPreferences([](const OpenSheet& open) {
        open.show(CMyPropertySheet::Filtering);
        auto* list = open.control<QPlainTextEdit>("wordListEdit");
        QCOMPARE(list->toPlainText(), QStringLiteral("spam\nfree money\n"));
        list->setFocus();
        list->moveCursor(QTextCursor::End);
        // Typed at the end. The comma and the two spaces are kept as typed, not split or trimmed.
        QTest::keyClicks(list, QStringLiteral("eggs,  ham"));
        // Return starts a new line, so the pasted text below becomes its own line.
        QTest::keyClick(list, Qt::Key_Return);
        // Pasted: letters beyond ASCII and a non-breaking space.
        list->insertPlainText(QString::fromUtf8("caf\u00e9\u00a0au lait"));
        open.ok();
    }));
    // Lines are joined with CR LF and the text is encoded as UTF-8. The last line gets no line
    // end, since the field's text ends without one.
    QCOMPARE(fileBytes(dataFile(kWordListFileName)),
             QByteArray("spam\r\nfree money\r\neggs,  ham\r\ncaf\xC3\xA9\xC2\xA0"
                        "au lait"));
}

// A store that takes no writes (here one opened only for reading) is told, and the sheet
// stays open with what the user typed.
void PreferencesTest::storeThatTakesNothingKeepsTheSheetOpen() {
    QTemporaryDir dir;
    const std::string path = (dir.path() + QStringLiteral("/registry.db")).toStdString();
    {
        auto writable = ProfileStore::open(path);
        Profile profile(*writable);
        QVERIFY(settings::FullName.write(profile, "Ann"));
    }
    auto store = ProfileStore::openReadOnly(path);
    QVERIFY(store);
    Profile profile(*store);
    createFolders(dataFolderPath());
    // Removed so that its absence afterwards shows the failed OK wrote no list.
    QFile::remove(dataFile(kWordListFileName));

    // A sheet built directly, without the frame, so the only recorded box is the error.
    CMyPropertySheet sheet(profile);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    // Wraps a sheet that was not opened through the command, so the same helpers can drive it.
    const OpenSheet open{sheet};
    open.type("fullNameEdit", QStringLiteral("Bob"));
    // Filtering is shown so that its list would be written if the store had taken the settings.
    open.show(CMyPropertySheet::Filtering);
    open.ok();

    QCOMPARE(TestBoxes::shown().size(), 1);
    const auto& box = TestBoxes::shown().first();
    // The box starts with the fixed sentence, names the store's path and is critical. The sheet
    // stays open with "Bob" typed, while the store still holds "Ann".
    QVERIFY2(box.text.startsWith(QStringLiteral("The preferences could not be saved.\r\n")), qPrintable(box.text));
    QVERIFY(box.text.contains(QString::fromStdString(path)));
    QCOMPARE(box.icon, AppMessageBox::Icon::Critical);
    QVERIFY(sheet.isVisible());
    QCOMPARE(open.edit("fullNameEdit")->text(), QStringLiteral("Bob"));
    QCOMPARE(settings::FullName.read(profile), std::string("Ann"));
    QVERIFY(!QFile::exists(dataFile(kWordListFileName)));
}

// Another program in the middle of a write on the settings file: OK fails after a short
// wait with a box that names the lock, and the sheet stays open with what was typed.
void PreferencesTest::storeAnotherProgramLocksIsNamed() {
    QTemporaryDir dir;
    const std::string path = (dir.path() + QStringLiteral("/registry.db")).toStdString();
    auto store = ProfileStore::open(path);
    QVERIFY(store);
    // OK waits this long for a busy store before giving up, so the test takes about that long.
    store->setBusyTimeout(kWindowBusyTimeoutMs);
    Profile profile(*store);
    QVERIFY(settings::FullName.write(profile, "Ann"));
    sqlite3* other = nullptr;
    // A second SQLite connection. BEGIN IMMEDIATE takes the database's write lock, so the sheet's
    // write meets a busy database.
    QCOMPARE(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    CMyPropertySheet sheet(profile);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    const OpenSheet open{sheet};
    open.type("fullNameEdit", QStringLiteral("Bob"));
    open.ok();
    // Released only after OK has returned, so the first OK faces the lock for its whole wait.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    QCOMPARE(TestBoxes::shown().size(), 1);
    const QString text = TestBoxes::shown().first().text;
    QVERIFY2(text.startsWith(QStringLiteral("The preferences could not be saved.\r\n")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Another program holds the settings file open")), qPrintable(text));
    QVERIFY(text.contains(QString::fromStdString(path)));
    QVERIFY(sheet.isVisible());
    QCOMPARE(settings::FullName.read(profile), std::string("Ann"));
    // With the lock gone, a second OK stores "Bob" and closes the sheet.
    open.ok();
    QVERIFY(!sheet.isVisible());
    QCOMPARE(settings::FullName.read(profile), std::string("Bob"));
}

// The word list is written after the page's settings; when it cannot be, they are undone.
void PreferencesTest::wordListThatCannotBeWrittenUndoesTheSettings() {
    SheetFixture env;
    // A folder at the file's path makes writing the list fail.
    QVERIFY(QDir().mkpath(dataFile(kWordListFileName)));  // a folder where the file should be
    QVERIFY(env.openPreferences([](const OpenSheet& open) {
        open.type("fullNameEdit", QStringLiteral("Ann"));
        open.show(CMyPropertySheet::Filtering);
        open.control<QCheckBox>("onlyKnowUsersCheck")->click();
        // OK fails: the sheet stays open and the check keeps its state. Neither Filtering's
        // OnlyKnowUsers nor General's Full Name remains stored, since the settings written before
        // the list are undone.
        open.ok();
        QVERIFY(open.sheet.isVisible());
        QVERIFY(open.control<QCheckBox>("onlyKnowUsersCheck")->isChecked());
        open.cancel();
    }));
    // Index 1: the box after the sheet, naming the list's path.
    const auto& box = TestBoxes::shown().at(1);
    QVERIFY2(box.text.contains(QStringLiteral("Unable to write the word list to file: ") + dataFile(kWordListFileName)),
             qPrintable(box.text));
    QVERIFY(!stored(env.profile, "OnlyKnowUsers"));
    QVERIFY(!stored(env.profile, "Full Name"));
}

// A page that the settings store does not take, as long as refuses is set.
struct RefusingPage : PreferencesPage {
    // A page with its own title and no controls.
    RefusingPage() : PreferencesPage(QStringLiteral("Refusing")) {}
    // While refuses is set, writing fails with the text "refused". Otherwise it succeeds without
    // touching the profile.
    bool write(Profile&, QString* error) override {
        if (refuses)
            *error = QStringLiteral("refused");
        return !refuses;
    }
    // Starts refusing. The test clears it to let the second OK through.
    bool refuses = true;
};

// The new word list replaces the old one only once every page's settings are stored: a
// page after it that is refused leaves the old list whole and nothing of the new one.
void PreferencesTest::wordListTakesItsPlaceOnlyWithTheSettings() {
    SheetFixture env;
    writeFile(dataFile(kWordListFileName), "spam");
    // Leftovers are hidden files named ".replacing-*" in the data folder. None may remain once OK
    // has gone through.
    const auto leftovers = [] {
        return QDir(QString::fromStdString(dataFolderPath()))
            .entryList({QStringLiteral(".replacing-*")}, QDir::Files | QDir::Hidden);
    };
    QVERIFY(env.openPreferences([&](const OpenSheet& open) {
        // Added last, after Filtering. The raw pointer is used only while the sheet is open, to
        // flip refuses.
        auto* refusing = new RefusingPage;
        open.sheet.addPage(refusing);
        open.show(CMyPropertySheet::Filtering);
        open.control<QPlainTextEdit>("wordListEdit")->setPlainText(QStringLiteral("eggs"));
        // The new page is shown so that it counts as looked at. pageNeverShownWritesNothing shows
        // that unseen pages write nothing.
        open.show(open.sheet.pageCount() - 1);
        open.ok();
        QVERIFY(open.sheet.isVisible());
        // The refused OK leaves the old list byte for byte.
        QCOMPARE(fileBytes(dataFile(kWordListFileName)), QByteArray("spam"));

        refusing->refuses = false;
        open.ok();
        QVERIFY(!open.sheet.isVisible());
    }));
    // After the accepted OK the file holds exactly the new text, with no line end added.
    QCOMPARE(fileBytes(dataFile(kWordListFileName)), QByteArray("eggs"));
    QVERIFY2(leftovers().isEmpty(), qPrintable(leftovers().join(QLatin1Char(' '))));
}

void PreferencesTest::logFileBrowse() {
    SheetFixture env;
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("rejected.txt"));
    writeFile(existing, "old entry\r\n");
    QString pick;
    QString proposed;
    // Captures pick by reference, so each browse click selects the value set just before it. It
    // also records the file the dialog first proposed.
    const auto pickFile = [&](QDialog& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        QVERIFY(files);
        proposed = files->selectedFiles().value(0);
        files->selectFile(pick);
    };
    QVERIFY(env.openPreferences([&](const OpenSheet& open) {
        open.show(CMyPropertySheet::Filtering);
        // Set after Filtering is shown and before any browse click.
        TestBoxes::setDialogInspector(pickFile);
        QLineEdit* path = open.edit("deadFileEdit");

        pick = existing;
        open.button("deadFileBrowseButton")->click();
        // With no file chosen yet, the proposal is the default log in the data folder. An existing
        // file is taken without its contents being cut.
        QCOMPARE(proposed, dataFile("outfiltered.txt"));
        QCOMPARE(path->text(), existing);
        QCOMPARE(fileBytes(existing), QByteArray("old entry\r\n"));

        pick = dir.filePath(QStringLiteral("new.txt"));
        open.button("deadFileBrowseButton")->click();
        QCOMPARE(path->text(), pick);
        // A new file is created empty when chosen.
        QCOMPARE(fileBytes(pick), QByteArray());

        // A file that cannot be made is not taken, and the user is told why.
        const QString before = path->text();
        pick = dir.filePath(QStringLiteral("missing/log.txt"));
        open.button("deadFileBrowseButton")->click();
        // A file in a missing folder cannot be made, so the field keeps its previous path. The box
        // names the path followed by CR LF.
        QCOMPARE(path->text(), before);
        const QString told = TestBoxes::shown().last().text;
        QVERIFY2(told.startsWith(QStringLiteral("Unable to create file: ")) &&
                     told.contains(QStringLiteral("missing/log.txt\r\n")),
                 qPrintable(told));
        open.ok();
    }));
    // OK stores the last accepted path, new.txt.
    QCOMPARE(settings::readDeadFileName(env.profile), dir.filePath(QStringLiteral("new.txt")).toStdString());
}

void PreferencesTest::soundFileBrowse() {
    SheetFixture env;
    QTemporaryDir dir;
    const QString sound = dir.filePath(QStringLiteral("ring.wav"));
    // A few bytes stand for a sound. The final check shows browsing neither truncates nor rewrites
    // it.
    writeFile(sound, "RIFF");
    QString proposed;
    QVERIFY(env.openPreferences([&](const OpenSheet& open) {
        open.show(CMyPropertySheet::Interface);
        // Records the file the dialog proposes and selects the prepared sound.
        TestBoxes::setDialogInspector([&](QDialog& dialog) {
            auto* files = qobject_cast<QFileDialog*>(&dialog);
            QVERIFY(files);
            proposed = files->selectedFiles().value(0);
            files->selectFile(sound);
        });
        open.button("soundBrowseButton")->click();
        // The stored "receive.wav" is no file here: the program's own sound is proposed.
        QCOMPARE(proposed, dataFile("receive.wav"));
        QCOMPARE(open.edit("soundFileEdit")->text(), sound);
        // A sound in the field that exists is proposed the next time.
        open.button("soundBrowseButton")->click();
        // Once the field holds an existing file, that file is what the dialog proposes.
        QCOMPARE(proposed, sound);
        open.ok();
    }));
    QCOMPARE(settings::SoundFile.read(env.profile), sound.toStdString());
    QCOMPARE(fileBytes(sound), QByteArray("RIFF"));
}

void PreferencesTest::tabStopsFollowThePage_data() {
    // Per page: its index, its object name, and the fewest stops it must have.
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("stops");  // at least, so that a page cannot pass by having none
    QTest::newRow("General") << 0 << "generalPage" << 9;
    QTest::newRow("Interface") << 1 << "interfacePage" << 11;
    QTest::newRow("Filtering") << 2 << "filteringPage" << 6;
    QTest::newRow("E-mail") << 3 << "emailPage" << 11;
}

void PreferencesTest::tabStopsFollowThePage() {
    QFETCH(int, page);
    QFETCH(QString, name);
    QFETCH(int, stops);
    SheetFixture env;
    QVERIFY(env.openPreferences([&](const OpenSheet& open) {
        // The page is shown first, since stops are only counted when visible to their page.
        open.show(page);
        // Found by object name, so a page renamed without this table changing fails here.
        auto* shown = open.sheet.findChild<PreferencesPage*>(name);
        QVERIFY(shown && shown->isVisible());
        const QList<QWidget*> found = tabStops(shown);
        // On failure, prints how many stops were found.
        QVERIFY2(found.size() >= stops, qPrintable(QString::number(found.size())));
        // Tab must visit the same stops in the order rows and columns place them on the page.
        QCOMPARE(byTab(shown, found), byPosition(shown, found));
    }));
}

// QTEST_MAIN builds the application object and runs every private slot as a test, each data
// function's rows included.
QTEST_MAIN(PreferencesTest)
#include "preferences_test.moc"
