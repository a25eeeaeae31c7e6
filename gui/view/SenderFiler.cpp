/*
 * Files the sender of the message the desk currently shows into the address book. The sender key
 * is split into user and host, and the store is handed a callback that asks before an existing
 * user's host is replaced. The store's result then decides the outcome: a change emits
 * addressBookChanged and puts the sender into the destination box, and each refusal gets its own
 * message box. Junk filing first forces the junk group inactive. Group commands are mapped through
 * the view's destination snapshot and checked against the groups stored now.
 */
#include "gui/view/SenderFiler.h"

#include "core/addressbook/AddressBookStore.h"
#include "core/addressbook/BookDialogRules.h"
#include "core/addressbook/DestinationSnapshot.h"
#include "core/addressbook/ItemNames.h"
#include "core/messages/ArrivalDesk.h"
#include "gui/desktop/AppMessageBox.h"
#include "gui/desktop/Sound.h"
#include "gui/desktop/TextConversion.h"
#include "gui/view/CDestinationCombo.h"
#include "gui/widgets/CommandIds.h"

namespace quorvel {

SenderFiler::SenderFiler(Profile& profile, const ArrivalDesk& desk, const DestinationSnapshot& destinations,
                         CDestinationCombo* destinationCombo, QWidget* view)
    : QObject(view),
      m_profile(profile),
      m_desk(desk),
      m_destinations(destinations),
      m_destinationCombo(destinationCombo),
      m_view(view) {}

void SenderFiler::AddSenderToGroup(const std::string& group) {
    // A current index of 0 or less means no message is shown, so there is no sender to file.
    if (m_desk.current() <= 0) {
        return;
    }
    const std::string sender = m_desk.message(m_desk.current()).sender;
    const SenderParts parts = splitSenderKey(sender);
    AddressBookStore book(m_profile);
    // Called by the store only when the user name already exists; Yes lets the host be replaced.
    const auto confirmReplace = [this, &parts] {
        return AppMessageBox::show(m_view,
                                   QStringLiteral("User with name '%1' already exist in Address Book.\r\nDo you wish "
                                                  "to replace his address?")
                                       .arg(toText(parts.user)),
                                   QStringLiteral("User Already Exist."), AppMessageBox::Icon::Question,
                                   AppMessageBox::Buttons::YesNo) == AppMessageBox::Answer::Yes;
    };
    switch (book.AddSenderToGroup(group, parts.user, parts.host, confirmReplace)) {
    case AddSenderResult::Added:
        emit addressBookChanged();
        // The sender becomes the text of the destination box, ready for a reply.
        m_destinationCombo->setEditText(toText(sender));
        // Only a new entry plays the sound; a replacement does not.
        Sound::playEvent(QStringLiteral("CCSelect"));
        break;
    case AddSenderResult::Replaced:
        // The new host counts at once, for sending and for the filters.
        emit addressBookChanged();
        m_destinationCombo->setEditText(toText(sender));
        break;
    case AddSenderResult::Kept:
        break;
    case AddSenderResult::InvalidName:
    case AddSenderResult::InvalidHost:
        // Both invalid results share one message, which works out which check failed.
        tellRefusal(parts.user, parts.host);
        break;
    case AddSenderResult::EmptyName:
        AppMessageBox::show(m_view,
                            QStringLiteral("The sender of this message gave no name, so it cannot be added to the "
                                           "Address Book."),
                            {}, AppMessageBox::Icon::Warning);
        break;
    case AddSenderResult::NotWritten:
        AppMessageBox::show(m_view,
                            QStringLiteral("The Address Book could not be written; the sender has not been added."), {},
                            AppMessageBox::Icon::Critical);
        break;
    }
}

// Told as the Address Book dialog tells a refused name or host.
void SenderFiler::tellRefusal(const std::string& user, const std::string& host) {
    // The name is checked first; the host's refusal is used only when the name passes.
    const std::string nameRefusal = bookdialog::refusalText(ItemKind::User, checkName(ItemKind::User, user));
    std::string why = nameRefusal.empty() ? bookdialog::refusalText(checkHost(host)) : nameRefusal;
    if (why.empty()) {
        // When both checks pass, the refusal came from the group itself.
        why = "This group cannot hold users; the sender has not been added.";
    }
    AppMessageBox::show(m_view, toText(why), QString::fromLatin1(bookdialog::kErrorRenamingItem),
                        AppMessageBox::Icon::Critical);
}

// The junk senders are an ordinary group that is always inactive, so the inactive-sender
// filter rejects its members.
void SenderFiler::onJunkSenders() {
    if (m_desk.current() <= 0) {
        return;
    }
    // The junk group is set inactive on every use, before the sender is added, so the filter
    // rejects its members even if the group was made active in between.
    AddressBookStore(m_profile).SetGroupActive(AddressBookStore::kJunkSendersGroup, false);
    AddSenderToGroup(AddressBookStore::kJunkSendersGroup);
}

// The group is the one the menu showed under that id, as the last reading of the address
// book named it; a group that has gone since is not written to.
void SenderFiler::onGroupCommand(int commandId) {
    // Menu ids map to snapshot indexes: FirstGroup + 2 is the group with index 2.
    const int index = commandId - command::FirstGroup;
    for (const AddSenderGroup& group : m_destinations.addSenderGroups()) {
        if (group.index == index) {
            // The stored groups are read fresh, because the snapshot may name a group that was
            // removed after the menu was built.
            const std::vector<GroupEntry> groups = AddressBookStore(m_profile).ListGroups();
            for (const GroupEntry& stored : groups) {
                if (stored.name == group.name) {
                    AddSenderToGroup(group.name);
                    return;
                }
            }
            // A group that is gone is skipped without a message.
            return;
        }
    }
}

}  // namespace quorvel
