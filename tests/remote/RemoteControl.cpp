/*
 * Answers one-line commands from the single-copy channel by reading or driving the main frame's
 * view. offerRemoteControl installs runRemoteCommand as the channel's handler. runRemoteCommand
 * splits each line into a command word and an argument, then hands off to one helper per command.
 * Helpers find widgets by object name, so a missing widget gives an error text instead of a crash.
 * Actions that may open a modal box or end the program are queued on a zero-delay timer, so the
 * answer goes back first.
 */
#include "remote/RemoteControl.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "gui/app/CMainFrame.h"
#include "gui/app/FrameDiscovery.h"
#include "gui/desktop/SingleCopyChannel.h"
#include "gui/desktop/TextConversion.h"
#include "gui/view/CZx20View.h"
#include "gui/view/FrameView.h"
#include "gui/widgets/CommandIds.h"

namespace quorvel {
namespace {

// Pixel size requested for the tray icon snapshot that the state answer carries as base64 PNG.
constexpr int kIconSize = 32;

// Null when the frame has no view or its view is not a CZx20View; runRemoteCommand turns that into
// "no view" for every command.
CZx20View* viewOf(CMainFrame& frame) { return frame.view() ? qobject_cast<CZx20View*>(frame.view()) : nullptr; }

QString pngBase64(const QIcon& icon) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // If saving fails, png stays empty and the answer holds an empty string.
    icon.pixmap(kIconSize, kIconSize).save(&buffer, "PNG");
    return QString::fromLatin1(png.toBase64());
}

// The message boxes open now, each the last one opened first.
QList<QMessageBox*> openBoxes() {
    QList<QMessageBox*> boxes;
    // Hidden boxes are skipped, so a box that was closed but still exists is not reported or
    // dismissed.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            boxes.prepend(box);
    return boxes;
}

QJsonArray boxesShown() {
    QJsonArray boxes;
    for (const QMessageBox* box : openBoxes())
        boxes.append(QJsonObject{{QStringLiteral("title"), box->windowTitle()}, {QStringLiteral("text"), box->text()}});
    return boxes;
}

QByteArray state(CMainFrame& frame, CZx20View& view) {
    QJsonArray messages;
    // The view numbers its held messages from 1, so k runs from 1 to messageCount inclusive; an
    // empty list gives an empty array.
    for (int k = 1; k <= view.messageCount(); ++k) {
        const StoredMessage& message = view.storedMessage(k);
        messages.append(QJsonObject{{QStringLiteral("sender"), toText(message.sender)},
                                    {QStringLiteral("text"), toText(message.text)},
                                    {QStringLiteral("filePath"), toText(message.filePath)}});
    }
    // A missing box reads as an empty string, so the answer keeps the same keys either way.
    const auto boxText = [&view](const char* name) {
        const auto* box = view.findChild<QPlainTextEdit*>(QLatin1String(name));
        return box ? box->toPlainText() : QString();
    };
    const auto* destination = view.findChild<QComboBox*>(QStringLiteral("destinationCombo"));
    const QJsonObject answer{
        {QStringLiteral("caption"), frame.windowTitle()},
        {QStringLiteral("trayTip"), frame.tray().tip()},
        {QStringLiteral("trayIcon"), pngBase64(frame.tray().icon())},
        {QStringLiteral("status"), frame.paneText(0)},
        {QStringLiteral("destination"), destination ? destination->currentText() : QString()},
        {QStringLiteral("compose"), boxText("composeEdit")},
        {QStringLiteral("display"), boxText("displayEdit")},
        {QStringLiteral("current"), view.currentMessage()},
        {QStringLiteral("messages"), messages},
        {QStringLiteral("autoAnswer"), view.autoAnswer()},
        {QStringLiteral("boxes"), boxesShown()},
    };
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

QByteArray send(CZx20View& view, const QByteArray& argument) {
    // Malformed JSON yields an empty object, so destination and text are set to empty strings and
    // the click still goes ahead.
    const QJsonObject request = QJsonDocument::fromJson(argument).object();
    auto* destination = view.findChild<QComboBox*>(QStringLiteral("destinationCombo"));
    auto* compose = view.findChild<QPlainTextEdit*>(QStringLiteral("composeEdit"));
    auto* button = view.findChild<QAbstractButton*>(QStringLiteral("sendButton"));
    if (!destination || !compose || !button)
        return QByteArrayLiteral("no composer");
    // A disabled button would ignore the click, so the caller is told now rather than handed a
    // misleading "ok".
    if (!button->isEnabled())
        return QByteArrayLiteral("Send is disabled");
    destination->setEditText(request.value(QStringLiteral("destination")).toString());
    compose->setPlainText(request.value(QStringLiteral("text")).toString());
    // Pressed once the answer is out, so that a box the send may show does not hold it.
    QTimer::singleShot(0, button, &QAbstractButton::click);
    return QByteArrayLiteral("ok");
}

// Puts destination and text, those given, into their boxes without sending.
QByteArray compose(CZx20View& view, const QByteArray& argument) {
    const QJsonObject request = QJsonDocument::fromJson(argument).object();
    auto* destination = view.findChild<QComboBox*>(QStringLiteral("destinationCombo"));
    auto* composeBox = view.findChild<QPlainTextEdit*>(QStringLiteral("composeEdit"));
    if (!destination || !composeBox)
        return QByteArrayLiteral("no composer");
    // Only keys present are applied; {"text":"x"} leaves the destination as it was, and empty
    // strings clear a box.
    if (request.contains(QStringLiteral("destination")))
        destination->setEditText(request.value(QStringLiteral("destination")).toString());
    if (request.contains(QStringLiteral("text")))
        composeBox->setPlainText(request.value(QStringLiteral("text")).toString());
    return QByteArrayLiteral("ok");
}

// Clicks the AutoAnswer box when its mode differs from the one asked for, as a user would.
QByteArray autoAnswer(CZx20View& view, const QByteArray& argument) {
    const QJsonObject request = QJsonDocument::fromJson(argument).object();
    auto* check = view.findChild<QCheckBox*>(QStringLiteral("autoAnswerCheck"));
    // A missing or non-boolean "on" is refused before anything changes.
    if (!check || !request.value(QStringLiteral("on")).isBool())
        return QByteArrayLiteral("no AutoAnswer box or no mode");
    const bool on = request.value(QStringLiteral("on")).toBool();
    if (view.autoAnswer() != on)
        check->click();
    // The mode is read again after the click, so a click the view did not act on answers "mode
    // unchanged".
    return view.autoAnswer() == on ? QByteArrayLiteral("ok") : QByteArrayLiteral("mode unchanged");
}

// Closes every open message box with its default button, the last one opened first.
QByteArray dismissBoxes() {
    for (QMessageBox* box : openBoxes()) {
        QAbstractButton* button = box->defaultButton();
        // Falls back to the escape button, then to reject, so a box with neither button is still
        // rejected.
        if (!button)
            button = box->escapeButton();
        if (button)
            button->click();
        else
            box->reject();
    }
    // Answers "ok" also when no box was open.
    return QByteArrayLiteral("ok");
}

// The copies that discovery lists now, and whether it answers; "probe" as argument first
// asks the network.
QByteArray peers(CMainFrame& frame, const QByteArray& argument) {
    discovery::DiscoveryService& service = frame.discovery().service();
    // Only the exact argument "probe" asks the network; any other argument just lists.
    if (argument == "probe")
        service.probe();
    QJsonArray list;
    for (const discovery::Peer& peer : service.peers())
        list.append(QJsonObject{{QStringLiteral("systemName"), toText(peer.systemName)},
                                {QStringLiteral("fullName"), toText(peer.fullName)},
                                {QStringLiteral("address"), toText(peer.address)},
                                {QStringLiteral("port"), peer.port}});
    const QJsonObject answer{{QStringLiteral("answering"), service.running()}, {QStringLiteral("peers"), list}};
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

// Chooses Exit as the menu does, once the answer has gone out.
QByteArray exitProgram(CMainFrame& frame) {
    QAction* exit = frame.commandAction(command::Exit);
    if (!exit)
        return QByteArrayLiteral("no Exit command");
    // Queued so the answer is written before Exit runs, as the header promises.
    QTimer::singleShot(0, exit, &QAction::trigger);
    return QByteArrayLiteral("ok");
}

}  // namespace

void offerRemoteControl(SingleCopyChannel& channel, CMainFrame& frame) {
    // The handler keeps frame by reference, so frame must outlive the channel's use of it.
    channel.setCommandHandler([&frame](const QByteArray& line) { return runRemoteCommand(frame, line); });
}

QByteArray runRemoteCommand(CMainFrame& frame, const QByteArray& line) {
    CZx20View* view = viewOf(frame);
    if (!view)
        return QByteArrayLiteral("no view");
    // Splits at the first blank only, so a JSON argument with spaces stays whole: "autoanswer
    // {"on":true}" gives command "autoanswer" and argument {"on":true}; a line without a blank is
    // all command with an empty argument.
    const qsizetype blank = line.indexOf(' ');
    const QByteArray command = blank < 0 ? line : line.left(blank);
    const QByteArray argument = blank < 0 ? QByteArray() : line.mid(blank + 1);
    if (command == "state")
        return state(frame, *view);
    if (command == "send")
        return send(*view, argument);
    if (command == "compose")
        return compose(*view, argument);
    if (command == "autoanswer")
        return autoAnswer(*view, argument);
    if (command == "dismiss")
        return dismissBoxes();
    if (command == "peers")
        return peers(frame, argument);
    if (command == "exit")
        return exitProgram(frame);
    // Command words match exactly and are case-sensitive, so "State" falls through to here.
    return QByteArrayLiteral("unknown command");
}

}  // namespace quorvel
