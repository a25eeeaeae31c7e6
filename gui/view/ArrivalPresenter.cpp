#include "gui/view/ArrivalPresenter.h"

#include <utility>

#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include "core/messages/ArrivalDesk.h"
#include "core/platform/Paths.h"
#include "gui/desktop/AppMessageBox.h"
#include "gui/desktop/Sound.h"
#include "gui/desktop/TextConversion.h"
#include "gui/view/AutoAnswer.h"
#include "gui/view/BoxText.h"
#include "gui/view/CDestinationCombo.h"
#include "gui/view/Composer.h"
#include "gui/view/MessageNavigation.h"

namespace quorvel {

ArrivalPresenter::ArrivalPresenter(const ViewControls& controls, ArrivalDesk& desk, Composer& composer,
                                   AutoAnswer& autoAnswer, MessageNavigation& navigation, QWidget* view)
    : QObject(view),
      m_controls(controls),
      m_desk(desk),
      m_composer(composer),
      m_autoAnswer(autoAnswer),
      m_navigation(navigation),
      m_view(view) {
    m_presentTimer = new QTimer(this);
    m_presentTimer->setSingleShot(true);
    connect(m_presentTimer, &QTimer::timeout, this, &ArrivalPresenter::presentArrivals);
}

void ArrivalPresenter::setSound(bool enabled, const std::string& soundFile) {
    m_enableSound = enabled;
    m_soundFile = soundFile;
}

bool ArrivalPresenter::receiveNow(const IncomingMessage& message, bool remote) {
    const bool acknowledged = m_desk.receive(message, remote);
    presentArrivals();
    return acknowledged;
}

void ArrivalPresenter::onArrivalsDecided() {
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

void ArrivalPresenter::presentArrivals() {
    m_presentTimer->stop();
    m_lastPresented.start();
    const ArrivalNews news = m_desk.takeNews();
    if (news.storeFailure) {
        tellStoreFailure(*news.storeFailure);
    }
    if (news.autoAnswerEnded && m_autoAnswer.isOn()) {
        m_autoAnswer.toggle();
    }
    if (!news.answeredSender.empty() && m_autoAnswer.isOn()) {
        m_controls.destinationCombo->setEditText(toText(news.answeredSender));
    }
    if (news.showSlot > 0 && news.showSlot <= m_desk.count()) {
        m_navigation.showMessage(news.showSlot);
    }
    if (news.taken) {
        popUpOnArrival();
        emit countChanged();
        if (news.lastTakenSlot > 0 && news.lastTakenSlot <= m_desk.count())
            emit messagesArrived(m_desk.message(news.lastTakenSlot), news.lastTakenSlot, news.takenCount);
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
void ArrivalPresenter::tellFilterLogFailure(const std::string& path) {
    const QString text = QStringLiteral("Unable writing outfiltered message to file: ") +
                         QFile::decodeName(QByteArray::fromStdString(path));
    // Shown once the arrivals at hand are presented, so that they do not wait for the box.
    QTimer::singleShot(0, m_view, [view = m_view, text] { AppMessageBox::show(view, text); });
}

// Messages that cannot be stored are refused: the status bar and the tray tip say why,
// once, until a message is stored again: then the tip goes back to the count and the text
// leaves the status bar.
void ArrivalPresenter::tellStoreFailure(const std::string& reason) {
    m_storeFailure = reason.empty() ? std::string() : storeFailureTip(reason);
    if (!reason.empty()) {
        m_storeFailureText = toText(storeFailureText(reason));
        emit statusMessage(m_storeFailureText);
    } else if (!m_storeFailureText.isEmpty()) {
        emit statusWithdrawn(std::exchange(m_storeFailureText, QString()));
    }
    emit countChanged();
}

// The list is full: the message was refused, auto-answer mode has ended, and the compose
// box says so, addressed to the sender when it came from another machine (the desk has
// answered it, at most once a minute). A draft the user is writing is kept, together with
// the destination it is meant for.
void ArrivalPresenter::refuseWhenFull(const ArrivalNews& news) {
    if (m_composer.state().replaceable()) {
        m_composer.setText(toBoxText(kListFullText));
        if (!news.listFullPeer.empty()) {
            m_controls.destinationCombo->setEditText(toText(news.listFullPeer));
        }
    }
}

void ArrivalPresenter::popUpOnArrival() {
    if (!m_autoAnswer.isOn() && m_bPopup) {
        emit popUpRequested();
    }
}

// An untouched compose box is prepared as the reply to the message on display.
void ArrivalPresenter::refreshComposeFromCurrent() {
    if (!m_composer.state().replaceable() || m_autoAnswer.isOn() || m_desk.current() <= 0) {
        return;
    }
    const StoredMessage current = m_desk.message(m_desk.current());
    m_controls.destinationCombo->setEditText(toText(current.sender));
    m_composer.setQuoteOf(current);
    m_composer.focusSelectAll();
}

// A sound file given by a relative path lies in the data folder; one that cannot be played
// gives the desktop's beep.
void ArrivalPresenter::playArrivalSound() {
    if (!m_enableSound) {
        return;
    }
    const QString file = QFile::decodeName(QByteArray::fromStdString(m_soundFile));
    const bool relative = !file.isEmpty() && QFileInfo(file).isRelative();
    Sound::playFile(relative ? QFile::decodeName(QByteArray::fromStdString(dataFolderPath())) + file : file);
}

}  // namespace quorvel
