// The main view's composer: the destination box filled from the address book, the compose
// box's replaceable state, the copies of texts sent to groups coming back, and Send with
// its elapsed-time display. What a send goes out as is decided by the outgoing side of the
// core; the view shows it and tells the user of a refusal.
#include <QFile>
#include <QPlainTextEdit>
#include <QTimer>

#include "core/addressbook/AddressBookStore.h"
#include "gui/desktop/TextConversion.h"
#include "core/destination/CopyFiles.h"
#include "core/destination/Destination.h"
#include "core/messages/MessageBody.h"
#include "core/net/SendThread.h"
#include "gui/desktop/AppMessageBox.h"
#include "core/platform/Paths.h"
#include "gui/desktop/QtUiPort.h"
#include "gui/desktop/Sound.h"
#include "gui/view/BoxText.h"
#include "gui/view/DestinationCombo.h"
#include "gui/view/MainView.h"

using quorvel::QtUiPort;

// ---- Destinations.

void CZx20View::ReloadDestinations() {
    m_destinations = quorvel::AddressBookStore(m_profile).ReadDestinations();
    m_desk->setAddressBook(m_destinations);
    m_destinationCombo->setDestinations(m_destinations);
    emit addSenderGroupsChanged();
}

void CZx20View::reloadDestinations() {
    ReloadDestinations();
    if (m_desk->current() > 0) {
        m_destinationCombo->setEditText(quorvel::toText(m_desk->message(m_desk->current()).sender));
    }
}

quorvel::Destination CZx20View::currentDestination() const {
    const QString typed = m_destinationCombo->currentText();
    // The entry is the one the box's search finds for the text, or the one picked when the
    // text is exactly that entry's.
    const QString text = quorvel::toText(std::string(quorvel::withoutLeadingWhitespace(quorvel::toBytes(typed))));
    int entry = m_destinationCombo->findPrefix(text);
    const int selected = m_destinationCombo->currentIndex();
    if (selected >= 0 && m_destinationCombo->itemText(selected) == text) {
        entry = selected;
    }
    return m_destinations.destinationFor(quorvel::toBytes(typed), m_destinationCombo->itemValue(entry));
}

// ---- Composing.

void CZx20View::setComposeText(const QString& text) {
    m_bSettingComposeText = true;
    m_composeEdit->setPlainText(text);
    m_bSettingComposeText = false;
}

void CZx20View::focusComposeSelectAll() {
    m_composeEdit->setFocus();
    m_composeEdit->selectAll();
    m_composeEdit->ensureCursorVisible();
}

void CZx20View::onComposeChanged() {
    if (m_bAutoAnswer) {
        m_desk->setAutoAnswer(quorvel::toMessageText(m_composeEdit->toPlainText()));
    }
    if (m_bSettingComposeText) {
        return;
    }
    m_compose.userChanged(quorvel::toMessageText(m_composeEdit->toPlainText()));
}

// Picking a group or "< All users >" brings back the copy of what was last sent there,
// unless the user has words of their own in the compose box.
void CZx20View::onDestinationSelected(int index) {
    if (index >= 0) {
        const quorvel::Destination picked = m_destinations.destinationFor(
            quorvel::toBytes(m_destinationCombo->itemText(index)), m_destinationCombo->itemValue(index));
        const std::optional<std::string> copy =
            picked.copyFileName ? quorvel::readCopyFile(quorvel::dataFolderPath() + *picked.copyFileName)
                                : std::nullopt;
        if (copy && m_compose.takesCopy(quorvel::toMessageText(m_composeEdit->toPlainText()))) {
            setComposeText(quorvel::toBoxText(*copy));
        }
    }
    focusComposeSelectAll();
}

// ---- Sending.

void CZx20View::send() {
    const std::string text = quorvel::toMessageText(m_composeEdit->toPlainText());
    quorvel::OutgoingMessage out = quorvel::prepareOutgoing(currentDestination(), m_sender, text);
    if (out.refusal != quorvel::SendRefusal::None) {
        presentRefusal(out);
        return;
    }
    // The copy of the text is written only for a send that goes out.
    if (out.copyFileName && !writeCopyFile(*out.copyFileName, text)) {
        return;
    }

    m_dwSendStart = m_clock.tickMs();
    emit elapsedText(quorvel::toText(quorvel::elapsedTimeText(0)));
    m_elapsedTimer->start();
    auto* sendThread = new quorvel::CSendThread(m_ui, quorvel::CSendThread::Mode::Reporting, std::move(out.addresses),
                                                std::move(out.record), m_profile);
    m_nTimedSendId = sendThread->requestId();
    sendThread->start();

    m_compose.sent();
    focusComposeSelectAll();
}

void CZx20View::presentRefusal(const quorvel::OutgoingMessage& refused) {
    switch (refused.refusal) {
    case quorvel::SendRefusal::NobodyToSend:
        emit statusMessage(quorvel::toText(refused.refusalText));
        [[fallthrough]];
    case quorvel::SendRefusal::NoDestination:
        m_destinationCombo->setFocus();
        quorvel::Sound::playEvent(QStringLiteral("SystemQuestion"));
        break;
    case quorvel::SendRefusal::TooLarge:
    case quorvel::SendRefusal::EndMarker:
        quorvel::AppMessageBox::show(this, quorvel::toText(refused.refusalText), {},
                                     quorvel::AppMessageBox::Icon::Warning);
        break;
    case quorvel::SendRefusal::None:
        break;
    }
}

bool CZx20View::writeCopyFile(const std::string& fileName, const std::string& text) {
    const std::string path = quorvel::dataFolderPath() + fileName;
    std::string reason;
    if (quorvel::writeCopyFile(path, text, &reason)) {
        return true;
    }
    quorvel::AppMessageBox::show(this,
                                 QStringLiteral("Cannot write the file %1:\r\n%2\r\n\r\nThe message has not been sent.")
                                     .arg(QFile::decodeName(QByteArray::fromStdString(path)), quorvel::toText(reason)),
                                 {}, quorvel::AppMessageBox::Icon::Critical);
    return false;
}

void CZx20View::onElapsedTick() {
    emit elapsedText(quorvel::toText(quorvel::elapsedTimeText(m_clock.tickMs() - m_dwSendStart)));
}

void CZx20View::stopElapsedTimer(quorvel::SendRequestId requestId) {
    if (requestId == m_nTimedSendId) {
        m_elapsedTimer->stop();
    }
}
