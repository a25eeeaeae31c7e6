// The main view's arrivals: received records are taken into the message list by the
// incoming pipeline and presented (display, caption, tray, compose box, sound) at most ten
// times a second.
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTimer>

#include "core/messages/FilterLog.h"
#include "core/messages/LongLines.h"
#include "core/messages/QuoteMessage.h"
#include "core/platform/Paths.h"
#include "gui/desktop/AppMessageBox.h"
#include "gui/desktop/TextConversion.h"
#include "gui/desktop/QtUiPort.h"
#include "gui/desktop/Sound.h"
#include "gui/view/BoxText.h"
#include "gui/view/DestinationCombo.h"
#include "gui/view/MainView.h"

using quorvel::QtUiPort;

void CZx20View::receiveMessage(const quorvel::IncomingMessage& message, bool remote) {
    takeArrival(message, remote);
    presentArrivals();
}

// Records from the listener are taken into the list at once, but shown, counted and sounded
// at most ten times a second: the user sees the same as after each of them, and a flood
// costs the window little.
void CZx20View::receiveMessages(const std::vector<quorvel::MessageHandOver::Item>& batch) {
    for (const quorvel::MessageHandOver::Item& item : batch) {
        takeArrival(item.message, item.remote);
    }
    if (m_presentTimer->isActive()) {
        return;
    }
    const qint64 sinceLast = m_lastPresented.isValid() ? m_lastPresented.elapsed() : kPresentIntervalMs;
    if (sinceLast >= kPresentIntervalMs) {
        presentArrivals();
    } else {
        m_presentTimer->start(int(kPresentIntervalMs - sinceLast));
    }
}

void CZx20View::takeArrival(const quorvel::IncomingMessage& message, bool remote) {
    // Everything below works on a copy of its own, whoever owns the record handed in.
    const quorvel::IncomingMessage arrival = message;
    const quorvel::ArrivalOutcome outcome = m_incoming.take(arrival, remote);
    switch (outcome.kind) {
    case quorvel::ArrivalOutcome::Kind::ListFull:
        refuseWhenFull(outcome);
        m_bComposeRefreshPending = false;
        m_bSoundPending = true;
        break;
    case quorvel::ArrivalOutcome::Kind::Rejected:
        // A rejected message is neither stored, shown, answered nor sounded; only logged.
        writeFilterLog(outcome.logEntry);
        break;
    case quorvel::ArrivalOutcome::Kind::Accepted:
        if (m_bStoreAndLoad) {
            writeStoreFile(outcome.slot, outcome.senderName);
        }
        if (outcome.show) {
            m_nShowPending = outcome.slot;
        }
        m_bArrivalPending = m_bComposeRefreshPending = m_bSoundPending = true;
        // A message from this machine is never answered.
        if (m_bAutoAnswer && remote) {
            m_destinationCombo->setEditText(quorvel::toText(m_messages.at(outcome.slot).sender));
            SendAutoReply(m_messages.at(outcome.slot).sender, quorvel::toMessageText(m_composeEdit->toPlainText()));
        }
        break;
    }
}

// The log is appended to and closed at once. A log that cannot be written is reported
// once, not for every message the filters reject, until a write succeeds again.
void CZx20View::writeFilterLog(const std::string& entry) {
    if (m_filterLog.append(entry) != quorvel::FilterLog::Result::Failed) {
        return;
    }
    const QString text = QStringLiteral("Unable writing outfiltered message to file: ") +
                         QFile::decodeName(QByteArray::fromStdString(m_filterLog.path()));
    // Shown once the arrivals at hand are handled, so that they do not wait for the box.
    QTimer::singleShot(0, this, [this, text] { quorvel::AppMessageBox::show(this, text); });
}

void CZx20View::presentArrivals() {
    m_presentTimer->stop();
    m_lastPresented.start();
    if (m_nShowPending > 0) {
        showMessage(m_nShowPending);
        m_nShowPending = 0;
    }
    if (m_bArrivalPending) {
        popUpOnArrival();
        UpdateCountDisplay();
    }
    if (m_bComposeRefreshPending) {
        refreshComposeFromCurrent();
    }
    if (m_bSoundPending) {
        playArrivalSound();
    }
    m_bArrivalPending = m_bComposeRefreshPending = m_bSoundPending = false;
}

// The list is full: the message is dropped, auto-answer mode ends, and the compose box says
// so, addressed to the sender when it came from another machine, who is told by a reply (at
// most once a minute, so that two full lists do not answer each other for ever). A draft the
// user is writing is kept, together with the destination it is meant for.
void CZx20View::refuseWhenFull(const quorvel::ArrivalOutcome& outcome) {
    if (m_bAutoAnswer) {
        ToggleAutoAnswer();
    }
    if (m_compose.replaceable()) {
        setComposeText(quorvel::toBoxText(quorvel::kListFullText));
        if (!outcome.replyTo.empty()) {
            m_destinationCombo->setEditText(quorvel::toText(outcome.replyTo));
        }
    }
    if (outcome.sendReply) {
        SendAutoReply(outcome.replyTo, quorvel::kListFullText);
    }
}

void CZx20View::popUpOnArrival() {
    if (!m_bAutoAnswer && m_bPopup) {
        emit popUpRequested();
    }
}

// An untouched compose box is prepared as the reply to the message on display.
void CZx20View::refreshComposeFromCurrent() {
    if (!m_compose.replaceable() || m_bAutoAnswer || m_messages.current() <= 0) {
        return;
    }
    const quorvel::StoredMessage& current = m_messages.at(m_messages.current());
    m_destinationCombo->setEditText(quorvel::toText(current.sender));
    setComposeText(quorvel::toBoxText(quorvel::QuoteMessage(quorvel::breakLongLines(current.text))));
    focusComposeSelectAll();
}

// A sound file given by a relative path lies in the data folder; one that cannot be played
// gives the desktop's beep.
void CZx20View::playArrivalSound() {
    if (!m_bEnableSound) {
        return;
    }
    const QString file = QFile::decodeName(QByteArray::fromStdString(m_strSoundFile));
    const bool relative = !file.isEmpty() && QFileInfo(file).isRelative();
    quorvel::Sound::playFile(relative ? QFile::decodeName(QByteArray::fromStdString(quorvel::dataFolderPath())) + file
                                      : file);
}
