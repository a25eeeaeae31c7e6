/*
 * Sorts command ids into edit, group and message commands, plus the single commands
 * PopUpOnReceipt, VisitWebSite and History. handles, isEnabled and run all use the same tests.
 * Edit commands go to EditCommands, group and sender-filing commands go to SenderFiler, moves and
 * deletes go to MessageNavigation, and the rest go to the presenter, the history viewer or the
 * desktop. Enablement is read from the desk's current index and count and from the cached URL.
 */
#include "gui/view/ViewCommands.h"

#include <QDesktopServices>
#include <QUrl>

#include "core/addressbook/DestinationSnapshot.h"
#include "core/messages/ArrivalDesk.h"
#include "core/settings/ProfileValues.h"
#include "gui/desktop/TextConversion.h"
#include "gui/view/ArrivalPresenter.h"
#include "gui/view/EditCommands.h"
#include "gui/view/HistoryViewer.h"
#include "gui/view/MessageNavigation.h"
#include "gui/view/SenderFiler.h"
#include "gui/widgets/CommandIds.h"

namespace quorvel {

namespace {

bool isEditCommand(int commandId) {
    using namespace command;
    return commandId == Undo || commandId == Cut || commandId == Copy || commandId == Paste || commandId == SelectAll;
}

bool isMessageCommand(int commandId) {
    using namespace command;
    return commandId == Previous || commandId == Next || commandId == Delete || commandId == DiscardAll ||
           commandId == AddToOutsideAnyGroup || commandId == AddToJunkSenders;
}

}  // namespace

ViewCommands::ViewCommands(Profile& profile, const ArrivalDesk& desk, const DestinationSnapshot& destinations,
                           MessageNavigation& navigation, SenderFiler& filer, ArrivalPresenter& presenter,
                           HistoryViewer& history)
    : m_profile(profile),
      m_desk(desk),
      m_destinations(destinations),
      m_navigation(navigation),
      m_filer(filer),
      m_presenter(presenter),
      m_history(history) {}

bool ViewCommands::isGroupCommand(int commandId) const {
    // The range is computed from the snapshot on every call, so it follows each new reading of the
    // destinations.
    return commandId >= command::FirstGroup && commandId <= command::FirstGroup + m_destinations.groupIdCount();
}

bool ViewCommands::handles(int commandId) const {
    return isEditCommand(commandId) || isGroupCommand(commandId) || isMessageCommand(commandId) ||
           commandId == command::PopUpOnReceipt || commandId == command::VisitWebSite || commandId == command::History;
}

bool ViewCommands::isEnabled(int commandId) const {
    if (isEditCommand(commandId)) {
        return EditCommands::isEnabled(commandId);
    }
    if (isGroupCommand(commandId)) {
        return m_desk.current() > 0;
    }
    if (isMessageCommand(commandId)) {
        return isMessageCommandEnabled(commandId);
    }
    if (commandId == command::VisitWebSite) {
        return !m_url.empty();
    }
    // Only PopUpOnReceipt and History reach here enabled; an id not handled here is disabled.
    return handles(commandId);
}

bool ViewCommands::isMessageCommandEnabled(int commandId) const {
    using namespace command;
    switch (commandId) {
    case Previous:
        return m_desk.canGoPrevious();
    case Next:
        return m_desk.canGoNext();
    case Delete:
    case DiscardAll:
        return m_desk.count() > 0;
    // Covers AddToOutsideAnyGroup and AddToJunkSenders, which need a shown message.
    default:  // filing the shown message's sender
        return m_desk.current() > 0;
    }
}

void ViewCommands::run(int commandId) {
    using namespace command;
    if (isEditCommand(commandId)) {
        EditCommands::run(commandId);
    } else if (isGroupCommand(commandId)) {
        m_filer.onGroupCommand(commandId);
    } else if (commandId == Previous) {
        m_navigation.previous();
    } else if (commandId == Next) {
        m_navigation.next();
    } else if (commandId == Delete) {
        m_navigation.deleteCurrent();
    } else if (commandId == DiscardAll) {
        m_navigation.discardAll();
    } else if (commandId == AddToOutsideAnyGroup) {
        // An empty group name files the sender at the root level.
        m_filer.AddSenderToGroup({});
    } else if (commandId == AddToJunkSenders) {
        m_filer.onJunkSenders();
    } else if (commandId == PopUpOnReceipt) {
        // Each run flips the presenter's popup setting.
        m_presenter.setPopupOnReceipt(!m_presenter.popupOnReceipt());
    } else if (commandId == VisitWebSite) {
        visitWebSite();
    } else if (commandId == History) {
        m_history.open();
    }
}

void ViewCommands::visitWebSite() const {
    // The address is read from the profile at run time, while enablement follows the cached m_url.
    const std::string url = settings::Url.read(m_profile);
    if (url.empty()) {
        return;  // no address: nothing to open
    }
    QDesktopServices::openUrl(QUrl(QStringLiteral("http://") + toText(url)));
}

}  // namespace quorvel
