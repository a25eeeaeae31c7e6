// The main view's message commands: moving through the held messages, deleting one or all,
// and filing the shown message's sender into the address book. Moving prepares the reply
// to the message moved to, asking first when the compose box holds the user's own words.
#include <QCheckBox>
#include <QPlainTextEdit>

#include "core/addressbook/AddressBookStore.h"
#include "core/addressbook/BookDialogRules.h"
#include "core/addressbook/ItemNames.h"
#include "core/messages/LongLines.h"
#include "core/messages/QuoteMessage.h"
#include "core/messages/StoreFiles.h"
#include "gui/desktop/AppMessageBox.h"
#include "gui/desktop/Sound.h"
#include "gui/view/BoxText.h"
#include "gui/view/DestinationCombo.h"
#include "gui/view/MainView.h"
#include "gui/widgets/CommandIds.h"

using quorvel::AppMessageBox;

namespace {

// Asked by prepareReply when the compose box holds the user's own words; Yes is the default
// answer, so accepting the box replaces the draft with the quote.
const QString kReplaceDraftQuestion =
    QStringLiteral("The message text has changed and not send!\r\nDo you wish to replace its with \"quotes\" of new "
                   "message?");
// Asked by OnDiscardAll with No as the default, so accepting the box without choosing keeps every
// message.
const QString kDiscardAllQuestion = QStringLiteral("Do you wish to delete all incoming messages?");

}  // namespace

// Names the fixed command ids that runMessageCommand handles; group commands come by id offsets
// and go to onGroupCommand instead.
bool CZx20View::isMessageCommand(int commandId) {
    using namespace quorvel::command;
    return commandId == Previous || commandId == Next || commandId == Delete || commandId == DiscardAll ||
           commandId == AddToOutsideAnyGroup || commandId == AddToJunkSenders;
}

// A current slot of 0 or less means no message is on display, so filing the sender needs current()
// above 0, while deleting needs only a non-empty list.
bool CZx20View::isMessageCommandEnabled(int commandId) const {
    using namespace quorvel::command;
    switch (commandId) {
    case Previous:
        return m_desk->canGoPrevious();
    case Next:
        return m_desk->canGoNext();
    case Delete:
    case DiscardAll:
        return m_desk->count() > 0;
    case AddToOutsideAnyGroup:
    case AddToJunkSenders:
        return m_desk->current() > 0;
    default:
        return false;
    }
}

void CZx20View::runMessageCommand(int commandId) {
    using namespace quorvel::command;
    switch (commandId) {
    case Previous:
        OnPrevious();
        break;
    case Next:
        OnNext();
        break;
    case Delete:
        OnDelete();
        break;
    case DiscardAll:
        OnDiscardAll();
        break;
    case AddToOutsideAnyGroup:
        // An empty group name files the sender outside any group.
        AddSenderToGroup({});
        break;
    case AddToJunkSenders:
        OnJunkSenders();
        break;
    default:
        break;
    }
}

// ---- Moving.

void CZx20View::showMessage(int k) {
    // The display is filled before the desk's current slot changes, and the signal after both, so
    // command states are read against the new current message.
    m_displayEdit->setPlainText(quorvel::toBoxText(quorvel::breakLongLines(m_desk->message(k).text)));
    m_desk->setCurrent(k);
    emit commandStatesChanged();
}

void CZx20View::moveTo(int k) {
    showMessage(k);
    // The destination becomes the sender even when the user then keeps their draft in
    // prepareReply.
    m_destinationCombo->setEditText(quorvel::toText(m_desk->message(k).sender));
    prepareReply(k);
}

// The compose box gets the quote of message k, unless auto-answer mode holds the answer
// there or the user, asked, keeps the words they are writing.
void CZx20View::prepareReply(int k) {
    // In auto-answer mode the compose box holds the answer the desk sends, so it is never replaced
    // by a quote.
    if (m_bAutoAnswer) {
        return;
    }
    if (!m_compose.replaceable()) {
        const AppMessageBox::Answer answer =
            AppMessageBox::show(this, kReplaceDraftQuestion, {}, AppMessageBox::Icon::Question,
                                AppMessageBox::Buttons::YesNo, AppMessageBox::Answer::Yes);
        // The draft is kept on No only if the box is still not replaceable after the question
        // closes; otherwise the quote goes in anyway.
        if (answer != AppMessageBox::Answer::Yes && !m_compose.replaceable()) {
            return;
        }
    }
    setComposeText(quorvel::toBoxText(quorvel::QuoteMessage(quorvel::breakLongLines(m_desk->message(k).text))));
    m_compose.filled();
    focusComposeSelectAll();
}

void CZx20View::OnPrevious() {
    if (!m_desk->canGoPrevious()) {
        return;
    }
    // canGoPrevious has been checked, so current() - 1 is a slot the desk allows.
    moveTo(m_desk->current() - 1);
    m_composeEdit->setFocus();
}

void CZx20View::OnNext() {
    if (!m_desk->canGoNext()) {
        return;
    }
    moveTo(m_desk->current() + 1);
    // Focus goes to the compose box only on reaching the last message: with 5 messages, Next from
    // slot 4 lands on 5, equal to count(), and focuses it.
    if (m_desk->current() == m_desk->count()) {
        m_composeEdit->setFocus();
    }
}

// ---- Deleting.

void CZx20View::OnDelete() {
    // deleteIgnored judges from the clock's time and the last arrival's time whether this delete
    // is dropped; an empty list does nothing.
    if (m_desk->count() == 0 || quorvel::deleteIgnored(m_clock.now(), m_desk->lastArrival())) {
        return;
    }
    // The only message goes through ClearMessageList, which empties the display, destination and,
    // where allowed, the compose box, rather than moving to a slot that no longer exists.
    if (m_desk->count() == 1) {
        ClearMessageList();
        if (m_bMinOnDelLast) {
            emit minimizeRequested();
        }
        return;
    }
    // The desk hands back the removed record so its stored file can be removed when messages are
    // stored.
    const quorvel::StoredMessage removed = m_desk->deleteCurrent();
    if (m_bStoreAndLoad) {
        quorvel::MessageStore::remove(removed.filePath);
    }
    // The message before the deleted one is shown next, or the one after the first.
    moveTo(m_desk->current());
    UpdateCountDisplay();
    m_composeEdit->setFocus();
}

void CZx20View::OnDiscardAll() {
    if (m_desk->count() == 0) {
        return;
    }
    const AppMessageBox::Answer answer =
        AppMessageBox::show(this, kDiscardAllQuestion, {}, AppMessageBox::Icon::Question, AppMessageBox::Buttons::YesNo,
                            AppMessageBox::Answer::No);
    if (answer != AppMessageBox::Answer::Yes) {
        return;
    }
    ClearMessageList();
    if (m_bMinOnDelLast) {
        emit minimizeRequested();
    }
}

void CZx20View::ClearMessageList() {
    m_displayEdit->clear();
    m_destinationCombo->setEditText(QString());
    // The compose box is emptied only when it holds neither the auto-answer text nor the user's
    // draft.
    if (!m_bAutoAnswer && m_compose.replaceable()) {
        setComposeText(QString());
    }
    // clear() returns every removed message, and each one's file is removed only while storing is
    // on.
    for (const quorvel::StoredMessage& message : m_desk->clear()) {
        if (m_bStoreAndLoad) {
            quorvel::MessageStore::remove(message.filePath);
        }
    }
    UpdateCountDisplay();
}

// ---- Filing the sender.

void CZx20View::AddSenderToGroup(const std::string& group) {
    if (m_desk->current() <= 0) {
        return;
    }
    const std::string sender = m_desk->message(m_desk->current()).sender;
    const quorvel::SenderParts parts = quorvel::splitSenderKey(sender);
    quorvel::AddressBookStore book(m_profile);
    // Called by the store only when a user of that name already exists; Yes makes the result
    // Replaced, No makes it Kept.
    const auto confirmReplace = [this, &parts] {
        return AppMessageBox::show(this,
                                   QStringLiteral("User with name '%1' already exist in Address Book.\r\nDo you wish "
                                                  "to replace his address?")
                                       .arg(quorvel::toText(parts.user)),
                                   QStringLiteral("User Already Exist."), AppMessageBox::Icon::Question,
                                   AppMessageBox::Buttons::YesNo) == AppMessageBox::Answer::Yes;
    };
    switch (book.AddSenderToGroup(group, parts.user, parts.host, confirmReplace)) {
    case quorvel::AddSenderResult::Added:
        ReloadDestinations();
        m_destinationCombo->setEditText(quorvel::toText(sender));
        quorvel::Sound::playEvent(QStringLiteral("CCSelect"));
        break;
    case quorvel::AddSenderResult::Replaced:
        // The new host counts at once, for sending and for the filters.
        ReloadDestinations();
        m_destinationCombo->setEditText(quorvel::toText(sender));
        break;
    case quorvel::AddSenderResult::Kept:
        break;
    case quorvel::AddSenderResult::InvalidName:
    case quorvel::AddSenderResult::InvalidHost: {
        // Told as the Address Book dialog tells a refused name or host.
        const std::string nameRefusal = quorvel::bookdialog::refusalText(
            quorvel::ItemKind::User, quorvel::checkName(quorvel::ItemKind::User, parts.user));
        // The name is checked first and the host second, so a sender whose name and host are both
        // refused is told only of the name; if neither check finds fault, the refusal came from
        // the group.
        std::string why =
            nameRefusal.empty() ? quorvel::bookdialog::refusalText(quorvel::checkHost(parts.host)) : nameRefusal;
        if (why.empty()) {
            why = "This group cannot hold users; the sender has not been added.";
        }
        AppMessageBox::show(this, quorvel::toText(why), QString::fromLatin1(quorvel::bookdialog::kErrorRenamingItem),
                            AppMessageBox::Icon::Critical);
        break;
    }
    case quorvel::AddSenderResult::EmptyName:
        AppMessageBox::show(this,
                            QStringLiteral("The sender of this message gave no name, so it cannot be added to the "
                                           "Address Book."),
                            {}, AppMessageBox::Icon::Warning);
        break;
    case quorvel::AddSenderResult::NotWritten:
        AppMessageBox::show(this,
                            QStringLiteral("The Address Book could not be written; the sender has not been added."), {},
                            AppMessageBox::Icon::Critical);
        break;
    }
}

// The junk senders are an ordinary group that is always inactive, so the inactive-sender
// filter rejects its members.
void CZx20View::OnJunkSenders() {
    if (m_desk->current() <= 0) {
        return;
    }
    // The group is set inactive on every use, before the sender is added, so the filter already
    // treats it as inactive when the sender joins.
    quorvel::AddressBookStore(m_profile).SetGroupActive(quorvel::AddressBookStore::kJunkSendersGroup, false);
    AddSenderToGroup(quorvel::AddressBookStore::kJunkSendersGroup);
}

// The group is the one the menu showed under that id, as the last reading of the address
// book named it; a group that has gone since is not written to.
void CZx20View::onGroupCommand(int commandId) {
    // Group ids follow FirstGroup in order: FirstGroup + 2 gives index 2, which is matched against
    // the groups the menu was built from.
    const int index = commandId - quorvel::command::FirstGroup;
    for (const quorvel::AddSenderGroup& group : m_destinations.addSenderGroups()) {
        if (group.index == index) {
            // The address book is read again, so a group removed since the menu was built is found
            // missing, and the command does nothing.
            const std::vector<quorvel::GroupEntry> groups = quorvel::AddressBookStore(m_profile).ListGroups();
            for (const quorvel::GroupEntry& stored : groups) {
                if (stored.name == group.name) {
                    AddSenderToGroup(group.name);
                    return;
                }
            }
            return;
        }
    }
}
