#pragma once
// The commands of the menus and the tool bar that the main view handles, and which of its
// parts runs each: the edit commands act on the focused edit field, the message commands
// move through and delete the held messages or file the shown one's sender, and the
// group commands (command::FirstGroup + i) file it into group i. "History" opens the
// History window.
#include <string>

namespace quorvel {

class ArrivalDesk;
class ArrivalPresenter;
class DestinationSnapshot;
class HistoryViewer;
class MessageNavigation;
class Profile;
class SenderFiler;

class ViewCommands {
public:
    ViewCommands(Profile& profile, const ArrivalDesk& desk, const DestinationSnapshot& destinations,
                 MessageNavigation& navigation, SenderFiler& filer, ArrivalPresenter& presenter,
                 HistoryViewer& history);

    // The cached "Url" setting: "&Visit QuorvelMessenger Web Site" is on while one is set.
    void setWebSite(const std::string& url) { m_url = url; }
    // Opens the web site the settings name now; nothing without one.
    void visitWebSite() const;

    bool handles(int commandId) const;
    bool isEnabled(int commandId) const;
    void run(int commandId);

private:
    bool isGroupCommand(int commandId) const;
    bool isMessageCommandEnabled(int commandId) const;

    Profile& m_profile;
    const ArrivalDesk& m_desk;
    const DestinationSnapshot& m_destinations;
    MessageNavigation& m_navigation;
    SenderFiler& m_filer;
    ArrivalPresenter& m_presenter;
    HistoryViewer& m_history;
    std::string m_url;
};

}  // namespace quorvel
