/*
 * Shows the held messages one at a time, by their 1-based place in the arrival desk. Each move
 * puts the message's text in the display and its sender in the destination combo, then prepares a
 * quoted reply through the composer. The composer's state is read and written here: a quote counts
 * as filled, and only a replaceable state is overwritten without asking. Deleting and clearing
 * take the messages out of the desk first, then delete their store files when "StoreAndLoad" is
 * cached on.
 */
#include "gui/view/MessageNavigation.h"

#include <QPlainTextEdit>
#include <QStringList>

#include "core/messages/ArrivalDesk.h"
#include "core/messages/LongLines.h"
#include "core/messages/StoreFiles.h"
#include "core/platform/Clock.h"
#include "core/platform/Paths.h"
#include "gui/desktop/AppMessageBox.h"
#include "gui/desktop/TextConversion.h"
#include "gui/view/AutoAnswer.h"
#include "gui/view/BoxText.h"
#include "gui/view/CDestinationCombo.h"
#include "gui/view/Composer.h"

namespace quorvel {

namespace {

// Asked by prepareReply when the compose box is not replaceable; Yes is the default button.
const QString kReplaceDraftQuestion =
    QStringLiteral("The message text has changed and not send!\r\nDo you wish to replace its with \"quotes\" of new "
                   "message?");
// Asked by discardAll with No as the default, so pressing Enter keeps the list.
const QString kDiscardAllQuestion = QStringLiteral("Do you wish to delete all incoming messages?");

}  // namespace

MessageNavigation::MessageNavigation(const ViewControls& controls, Composer& composer, const AutoAnswer& autoAnswer,
                                     ArrivalDesk& desk, const Clock& clock, QWidget* view)
    : QObject(view),
      m_controls(controls),
      m_composer(composer),
      m_autoAnswer(autoAnswer),
      m_desk(desk),
      m_clock(clock),
      m_view(view) {}

// ---- Loading.

QString MessageNavigation::loadStored(bool showOldest) {
    MessageStore store(messagesFolderPath());
    // Leftovers are removed before the setting is checked, so they are cleared even when stored
    // messages are not loaded.
    store.removeLeftovers();
    if (!m_storeAndLoad) {
        return {};
    }
    // Only the free slots are filled: with 3 messages already held, at most kSlots − 3 files are
    // read, and the rest count as beyondCapacity.
    MessageStore::Loaded loaded = store.load(std::size_t(MessageList::kSlots - m_desk.count()));
    m_desk.restore(std::move(loaded.messages));
    QStringList left;
    if (loaded.beyondCapacity > 0) {
        left << QStringLiteral("%1 more stored messages were left in the messages folder: the list holds %2.")
                    .arg(loaded.beyondCapacity)
                    .arg(MessageList::kSlots);
    }
    if (loaded.unreadable > 0) {
        left << QStringLiteral("%1 stored messages could not be read and were left in the messages folder.")
                    .arg(loaded.unreadable);
    }
    const int count = m_desk.count();
    if (count > 0) {
        // With 5 messages held, the newest (5) is shown, or the first (1) with showOldest.
        const int current = showOldest ? 1 : count;
        const StoredMessage shown = m_desk.message(current);
        m_controls.destinationCombo->setEditText(toText(shown.sender));
        m_composer.setQuoteOf(shown);
        // filled() comes after the quote is set, so the state describes the quote now in the box.
        m_composer.state().filled();
        showMessage(current);
        emit countChanged();
    }
    // An empty string when neither count is above zero.
    return left.join(QLatin1Char(' '));
}

// ---- Moving.

void MessageNavigation::showMessage(int k) {
    m_controls.displayEdit->setPlainText(toBoxText(breakLongLines(m_desk.message(k).text)));
    // The desk's current index changes only after the text is shown; the signal then lets Previous
    // and Next recompute their states.
    m_desk.setCurrent(k);
    emit commandStatesChanged();
}

void MessageNavigation::moveTo(int k) {
    showMessage(k);
    m_controls.destinationCombo->setEditText(toText(m_desk.message(k).sender));
    prepareReply(k);
}

// The compose box gets the quote of message k, unless auto-answer mode holds the answer
// there or the user, asked, keeps the words they are writing.
void MessageNavigation::prepareReply(int k) {
    // In auto-answer mode the compose box holds the answer, so it is never replaced.
    if (m_autoAnswer.isOn()) {
        return;
    }
    if (!m_composer.state().replaceable()) {
        const AppMessageBox::Answer answer =
            AppMessageBox::show(m_view, kReplaceDraftQuestion, {}, AppMessageBox::Icon::Question,
                                AppMessageBox::Buttons::YesNo, AppMessageBox::Answer::Yes);
        // The state is read again after the box closes, so a reply is still prepared on No if the
        // box became replaceable meanwhile.
        if (answer != AppMessageBox::Answer::Yes && !m_composer.state().replaceable()) {
            return;
        }
    }
    m_composer.setQuoteOf(m_desk.message(k));
    m_composer.state().filled();
    m_composer.focusSelectAll();
}

void MessageNavigation::previous() {
    if (!m_desk.canGoPrevious()) {
        return;
    }
    moveTo(m_desk.current() - 1);
    m_controls.composeEdit->setFocus();
}

void MessageNavigation::next() {
    if (!m_desk.canGoNext()) {
        return;
    }
    moveTo(m_desk.current() + 1);
    // Focus moves to the compose box only on reaching the newest message, e.g. going from 3 to 4
    // of 4.
    if (m_desk.current() == m_desk.count()) {
        m_controls.composeEdit->setFocus();
    }
}

// ---- Deleting.

void MessageNavigation::deleteCurrent() {
    // deleteIgnored decides from the current time and the last arrival whether this Delete is
    // dropped.
    if (m_desk.count() == 0 || deleteIgnored(m_clock.now(), m_desk.lastArrival())) {
        return;
    }
    if (m_desk.count() == 1) {
        // The last message goes through clearAfterLast, so "MinOnDelLast" applies to it as it does
        // to discardAll.
        clearAfterLast();
        return;
    }
    // The desk returns the removed message, whose store file path is needed after it has left the
    // list.
    const StoredMessage removed = m_desk.deleteCurrent();
    if (m_storeAndLoad) {
        MessageStore::remove(removed.filePath);
    }
    // The message before the deleted one is shown next, or the one after the first.
    moveTo(m_desk.current());
    emit countChanged();
    m_controls.composeEdit->setFocus();
}

void MessageNavigation::discardAll() {
    if (m_desk.count() == 0) {
        return;
    }
    const AppMessageBox::Answer answer =
        AppMessageBox::show(m_view, kDiscardAllQuestion, {}, AppMessageBox::Icon::Question,
                            AppMessageBox::Buttons::YesNo, AppMessageBox::Answer::No);
    if (answer != AppMessageBox::Answer::Yes) {
        return;
    }
    clearAfterLast();
}

void MessageNavigation::clearAfterLast() {
    clear();
    if (m_minOnDelLast) {
        emit minimizeRequested();
    }
}

void MessageNavigation::clear() {
    m_controls.displayEdit->clear();
    m_controls.destinationCombo->setEditText(QString());
    // An auto-answer text or words the user is writing stay in the compose box.
    if (!m_autoAnswer.isOn() && m_composer.state().replaceable()) {
        m_composer.setText(QString());
    }
    // The desk is emptied first; the returned messages supply the store files to delete.
    for (const StoredMessage& message : m_desk.clear()) {
        if (m_storeAndLoad) {
            MessageStore::remove(message.filePath);
        }
    }
    emit countChanged();
}

}  // namespace quorvel
