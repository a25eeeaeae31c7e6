// The main view's arrivals: the arrival desk decides every received record on the
// listener's thread; the view presents what it decided (display, caption, tray, compose box,
// sound) at most ten times a second, so that a flood costs the window little and the user
// sees the same as after each message.
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTimer>

#include "core/messages/LongLines.h"
#include "core/messages/QuoteMessage.h"
#include "core/platform/Paths.h"
#include "gui/desktop/AppMessageBox.h"
#include "gui/desktop/Sound.h"
#include "gui/desktop/TextConversion.h"
#include "gui/view/BoxText.h"
#include "gui/view/DestinationCombo.h"
#include "gui/view/MainView.h"

bool CZx20View::receiveMessage(const quorvel::IncomingMessage& message, bool remote) {
    const bool acknowledged = m_desk->receive(message, remote);
    presentArrivals();
    return acknowledged;
}

void CZx20View::onArrivalsDecided() {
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

void CZx20View::presentArrivals() {
    m_presentTimer->stop();
    m_lastPresented.start();
    const quorvel::ArrivalNews news = m_desk->takeNews();
    if (news.storeFailure) {
        tellStoreFailure(*news.storeFailure);
    }
    if (news.autoAnswerEnded && m_bAutoAnswer) {
        ToggleAutoAnswer();
    }
    if (!news.answeredSender.empty() && m_bAutoAnswer) {
        m_destinationCombo->setEditText(quorvel::toText(news.answeredSender));
    }
    if (news.showSlot > 0 && news.showSlot <= m_desk->count()) {
        showMessage(news.showSlot);
    }
    if (news.taken) {
        popUpOnArrival();
        UpdateCountDisplay();
    }
    // A full list after the last message taken: the compose box tells of it.
    if (news.listFull) {
        refuseWhenFull(news);
    } else if (news.taken) {
        refreshComposeFromCurrent();
    }
    if (news.taken || news.listFull) {
        playArrivalSound();
    }
    if (!news.logFailure.empty()) {
        tellFilterLogFailure(news.logFailure);
    }
}

// A log that cannot be written is told once, not for every message the filters reject,
// until a write succeeds again.
void CZx20View::tellFilterLogFailure(const std::string& path) {
    const QString text = QStringLiteral("Unable writing outfiltered message to file: ") +
                         QFile::decodeName(QByteArray::fromStdString(path));
    // Shown once the arrivals at hand are presented, so that they do not wait for the box.
    QTimer::singleShot(0, this, [this, text] { quorvel::AppMessageBox::show(this, text); });
}

// Messages that cannot be stored are refused: the status bar and the tray tip say why,
// once, and the tip goes back to the count once a message is stored again.
void CZx20View::tellStoreFailure(const std::string& reason) {
    m_strStoreFailure = reason.empty() ? std::string() : quorvel::storeFailureTip(reason);
    if (!reason.empty()) {
        emit statusMessage(quorvel::toText(quorvel::storeFailureText(reason)));
    }
    UpdateCountDisplay();
}

// The list is full: the message was refused, auto-answer mode has ended, and the compose
// box says so, addressed to the sender when it came from another machine (the desk has
// answered it, at most once a minute). A draft the user is writing is kept, together with
// the destination it is meant for.
void CZx20View::refuseWhenFull(const quorvel::ArrivalNews& news) {
    if (m_compose.replaceable()) {
        setComposeText(quorvel::toBoxText(quorvel::kListFullText));
        if (!news.listFullPeer.empty()) {
            m_destinationCombo->setEditText(quorvel::toText(news.listFullPeer));
        }
    }
}

void CZx20View::popUpOnArrival() {
    if (!m_bAutoAnswer && m_bPopup) {
        emit popUpRequested();
    }
}

// An untouched compose box is prepared as the reply to the message on display.
void CZx20View::refreshComposeFromCurrent() {
    if (!m_compose.replaceable() || m_bAutoAnswer || m_desk->current() <= 0) {
        return;
    }
    const quorvel::StoredMessage current = m_desk->message(m_desk->current());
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
