#pragma once
// Filing the shown message's sender into the address book: into a group, at the root level
// or among the junk senders. A sender added or replaced counts at once, for sending and
// for the filters.
#include <string>

#include <QObject>

class QWidget;

namespace quorvel {

class ArrivalDesk;
class CDestinationCombo;
class DestinationSnapshot;
class Profile;

class SenderFiler : public QObject {
    Q_OBJECT
public:
    // The snapshot is the view's, as the address book was last read; boxes are shown over view.
    SenderFiler(Profile& profile, const ArrivalDesk& desk, const DestinationSnapshot& destinations,
                CDestinationCombo* destinationCombo, QWidget* view);

    // Files the shown message's sender into group (empty: the root level).
    void AddSenderToGroup(const std::string& group);
    void onJunkSenders();
    // The group of an "Add sender to..." command, as the menu showed it.
    void onGroupCommand(int commandId);

signals:
    // The address book changed: the destinations are to be read again, at once.
    void addressBookChanged();

private:
    void tellRefusal(const std::string& user, const std::string& host);

    Profile& m_profile;
    const ArrivalDesk& m_desk;
    const DestinationSnapshot& m_destinations;
    CDestinationCombo* m_destinationCombo;
    QWidget* m_view;
};

}  // namespace quorvel
