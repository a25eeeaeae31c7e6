#pragma once
// "Who is on the network": the copies discovery has found, with system name, full name,
// address and port, and since when each is seen; read again every second. Enter or a
// double click puts the chosen copy into the destination box; "Add to address book" files
// it into a group as "Add sender to..." does. "Search again" asks the network anew. An
// empty list says why: only copies with "Find others on the network" on answer; where it
// is off in this copy too, a button switches it on.
#include <functional>
#include <vector>

#include <QDialog>

#include "core/discovery/PeerTable.h"

class QLabel;
class QMenu;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace quorvel {

class Profile;

class PeersWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 1000;
    using Source = std::function<std::vector<discovery::Peer>()>;

    // source gives the copies listed now; probe asks the network.
    PeersWindow(Profile& profile, Source source, std::function<void()> probe, QWidget* parent = nullptr);

    // Reads the copies again, keeping the chosen one chosen.
    void refresh();
    // What switches "Find others on the network" on as Preferences does; false when the
    // setting could not be written.
    void setSwitchOn(std::function<bool()> switchOn) { m_switchOn = std::move(switchOn); }
    // The destination that stands for a copy: "system name/address:port".
    static QString destinationOf(const discovery::Peer& peer);
    // Files the chosen copy into group (empty: outside any group).
    void fileInto(const std::string& group);
    QMenu* fileMenu() const { return m_fileMenu; }

signals:
    void destinationChosen(const QString& destination);
    // The address book changed: the destinations are to be read again.
    void addressBookChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void choose(QTreeWidgetItem* item);
    void switchOn();
    void rebuildFileMenu();
    const discovery::Peer* chosenPeer() const;

    Profile& m_profile;
    Source m_source;
    std::function<void()> m_probe;
    std::function<bool()> m_switchOn;
    std::vector<discovery::Peer> m_peers;
    QTreeWidget* m_list = nullptr;
    QLabel* m_empty = nullptr;
    QPushButton* m_switchOnButton = nullptr;
    QPushButton* m_fileButton = nullptr;
    QMenu* m_fileMenu = nullptr;
    QTimer* m_timer = nullptr;
};

}  // namespace quorvel
