/*
 * Shows the copies that the source callback returns and lets the user put one into the destination
 * box or file it in the address book. Each row keeps its index into m_peers, so chosenPeer() maps
 * the current row back to the list that the last refresh() fetched. The list is refreshed every
 * kRefreshMs while the window is shown. Enter or a double click emits destinationChosen. The file
 * button's menu is rebuilt from the address book each time it opens. When nothing answered and
 * discovery is off, a button switches it on through m_switchOn and probes again.
 */
#include "gui/discovery/PeersWindow.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/addressbook/AddressBookStore.h"
#include "core/addressbook/DestinationSnapshot.h"
#include "core/settings/ProfileValues.h"
#include "gui/desktop/AppMessageBox.h"
#include "gui/desktop/TextConversion.h"

namespace quorvel {
namespace {

// kColumns counts the columns before it and sizes the tree.
enum Column { SystemName, FullName, Address, SeenSince, kColumns };

const QString kOnlyAnswering = QStringLiteral("Only copies with \"Find others on the network\" on answer");

QString addressOf(const discovery::Peer& peer) {
    return toText(peer.address) + QLatin1Char(':') + QString::number(peer.port);
}

}  // namespace

PeersWindow::PeersWindow(Profile& profile, Source source, std::function<void()> probe, QWidget* parent)
    : QDialog(parent), m_profile(profile), m_source(std::move(source)), m_probe(std::move(probe)) {
    setObjectName(QStringLiteral("peersWindow"));
    setWindowTitle(QStringLiteral("Who is on the network"));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("peersList"));
    m_list->setRootIsDecorated(false);
    m_list->setColumnCount(kColumns);
    m_list->setHeaderLabels({QStringLiteral("System name"), QStringLiteral("Full name"), QStringLiteral("Address"),
                             QStringLiteral("Seen since")});
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { choose(item); });

    auto* probeButton = new QPushButton(QStringLiteral("&Search again"), this);
    probeButton->setObjectName(QStringLiteral("probeButton"));
    // Auto-default is off on every button, so a focused button does not take Enter and
    // keyPressEvent can choose a peer with it.
    probeButton->setAutoDefault(false);
    connect(probeButton, &QPushButton::clicked, this, [this] {
        if (m_probe)
            m_probe();
    });
    m_fileButton = new QPushButton(QStringLiteral("&Add to address book"), this);
    m_fileButton->setObjectName(QStringLiteral("fileButton"));
    m_fileButton->setAutoDefault(false);
    m_fileMenu = new QMenu(m_fileButton);
    m_fileMenu->setObjectName(QStringLiteral("fileMenu"));
    m_fileButton->setMenu(m_fileMenu);
    // The menu's actions are rebuilt on each opening, so groups added meanwhile appear.
    connect(m_fileMenu, &QMenu::aboutToShow, this, &PeersWindow::rebuildFileMenu);
    auto* closeButton = new QPushButton(QStringLiteral("Close"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setAutoDefault(false);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(probeButton);
    buttons->addWidget(m_fileButton);
    buttons->addStretch(1);
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    auto* hint = new QLabel(QStringLiteral("Copies that answer on this network. Enter or a double click puts one "
                                           "into the destination box."),
                            this);
    hint->setWordWrap(true);
    m_empty = new QLabel(this);
    m_empty->setObjectName(QStringLiteral("peersEmpty"));
    m_empty->setWordWrap(true);
    m_switchOnButton = new QPushButton(QStringLiteral("Switch it &on"), this);
    m_switchOnButton->setObjectName(QStringLiteral("switchOnButton"));
    m_switchOnButton->setAutoDefault(false);
    connect(m_switchOnButton, &QPushButton::clicked, this, &PeersWindow::switchOn);
    auto* empty = new QHBoxLayout;
    empty->addWidget(m_empty, 1);
    empty->addWidget(m_switchOnButton, 0, Qt::AlignTop);
    layout->addWidget(hint);
    layout->addWidget(m_list, 1);
    layout->addLayout(empty);
    layout->addLayout(buttons);
    // Sized from the font: about 90 average characters wide and 20 lines high.
    resize(fontMetrics().averageCharWidth() * 90, fontMetrics().height() * 20);

    // Started in showEvent and stopped in hideEvent, so a hidden window does not poll the source.
    m_timer = new QTimer(this);
    m_timer->setInterval(kRefreshMs);
    connect(m_timer, &QTimer::timeout, this, &PeersWindow::refresh);
    rebuildFileMenu();
    refresh();
}

QString PeersWindow::destinationOf(const discovery::Peer& peer) {
    return toText(peer.systemName) + QLatin1Char('/') + addressOf(peer);
}

void PeersWindow::refresh() {
    // The selection is read by address before m_peers is replaced, because the stored row indices
    // point into the old list.
    const discovery::Peer* chosen = chosenPeer();
    const QString keep = chosen ? addressOf(*chosen) : QString();
    // Without a source, the list is empty.
    m_peers = m_source ? m_source() : std::vector<discovery::Peer>{};
    m_list->clear();
    QTreeWidgetItem* again = nullptr;
    for (std::size_t i = 0; i < m_peers.size(); ++i) {
        const discovery::Peer& peer = m_peers[i];
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(SystemName, toText(peer.systemName));
        item->setText(FullName, toText(peer.fullName));
        item->setText(Address, addressOf(peer));
        item->setText(SeenSince,
                      QLocale().toString(QDateTime::fromSecsSinceEpoch(peer.seenSince).time(), QLocale::ShortFormat));
        // Index into m_peers, read back by chosenPeer().
        item->setData(0, Qt::UserRole, static_cast<qulonglong>(i));
        if (addressOf(peer) == keep)
            again = item;
    }
    // When the kept peer is gone, the first row is chosen instead; with no rows, nothing is chosen
    // and the file button is disabled.
    if (!again && m_list->topLevelItemCount() > 0)
        again = m_list->topLevelItem(0);
    if (again)
        m_list->setCurrentItem(again);
    m_fileButton->setEnabled(again != nullptr);

    // Any value other than kOn counts as off.
    const bool off = settings::Discovery.read(m_profile) != settings::kOn;
    m_empty->setVisible(m_peers.empty());
    // The switch-on button appears only when nothing answered and discovery is off in this copy.
    m_switchOnButton->setVisible(m_peers.empty() && off);
    m_empty->setText(off ? QStringLiteral("No copy has answered. ") + kOnlyAnswering +
                               QStringLiteral(", and it is off in this one too.")
                         : QStringLiteral("No copy has answered yet. ") + kOnlyAnswering +
                               QStringLiteral(" (Preferences, Interface page)."));
}

void PeersWindow::switchOn() {
    // A missing m_switchOn callback is treated like a failed write.
    if (!m_switchOn || !m_switchOn()) {
        AppMessageBox::show(this,
                            QStringLiteral("The setting could not be written; \"Find others on the network\" "
                                           "stays off."),
                            {}, AppMessageBox::Icon::Critical);
        return;
    }
    // Refresh first so the text and button match the setting now on, then probe for answers.
    refresh();
    if (m_probe)
        m_probe();
}

const discovery::Peer* PeersWindow::chosenPeer() const {
    const QTreeWidgetItem* item = m_list ? m_list->currentItem() : nullptr;
    if (!item)
        return nullptr;
    const auto index = item->data(0, Qt::UserRole).toULongLong();
    // An index beyond the current list gives null rather than a peer from an older list.
    return index < m_peers.size() ? &m_peers[index] : nullptr;
}

void PeersWindow::choose(QTreeWidgetItem* item) {
    // A double click passes its item; Enter passes the current one. With an empty list there is no
    // peer and nothing is emitted.
    if (item)
        m_list->setCurrentItem(item);
    if (const discovery::Peer* peer = chosenPeer())
        emit destinationChosen(destinationOf(*peer));
}

void PeersWindow::keyPressEvent(QKeyEvent* event) {
    // Enter chooses the copy; it does not close the window as a dialog's default would.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        choose(m_list->currentItem());
        return;
    }
    QDialog::keyPressEvent(event);
}

void PeersWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Refreshes at once on showing instead of waiting for the first tick.
    refresh();
    m_timer->start();
}

void PeersWindow::hideEvent(QHideEvent* event) {
    m_timer->stop();
    QDialog::hideEvent(event);
}

// The groups as "Add sender to..." offers them: outside any group, then each group that
// can hold users.
void PeersWindow::rebuildFileMenu() {
    // Cleared first so each opening lists the groups as they stand now.
    m_fileMenu->clear();
    QAction* root = m_fileMenu->addAction(QStringLiteral("&Outside Any Group"));
    root->setObjectName(QStringLiteral("fileOutsideAnyGroup"));
    // An empty group name files the peer outside any group.
    connect(root, &QAction::triggered, this, [this] { fileInto({}); });
    const DestinationSnapshot destinations = AddressBookStore(m_profile).readDestinations();
    // The separator appears only when at least one group follows.
    if (!destinations.addSenderGroups().empty())
        m_fileMenu->addSeparator();
    for (const AddSenderGroup& group : destinations.addSenderGroups()) {
        // Ampersands are doubled so a name such as "R&D" shows as written instead of marking a
        // shortcut key.
        QAction* action =
            m_fileMenu->addAction(QString(toText(group.name)).replace(QLatin1Char('&'), QLatin1String("&&")));
        // The name is copied into the lambda because group refers into the snapshot, which ends
        // with this function.
        const std::string name = group.name;
        connect(action, &QAction::triggered, this, [this, name] { fileInto(name); });
    }
}

void PeersWindow::fileInto(const std::string& group) {
    const discovery::Peer* peer = chosenPeer();
    if (!peer)
        return;
    // The copy's own port only where it is not the one every send takes by default.
    std::string host = peer->address;
    if (peer->port != settings::TcpPort.read(m_profile))
        host += ':' + std::to_string(peer->port);
    const std::string user = peer->systemName;
    // Returns true only when the user answers Yes.
    const auto confirmReplace = [this, &user] {
        return AppMessageBox::show(this,
                                   QStringLiteral("User with name '%1' already exist in Address Book.\r\nDo you wish "
                                                  "to replace his address?")
                                       .arg(toText(user)),
                                   QStringLiteral("User Already Exist."), AppMessageBox::Icon::Question,
                                   AppMessageBox::Buttons::YesNo) == AppMessageBox::Answer::Yes;
    };
    // Only Added and Replaced emit addressBookChanged; Kept stays silent, and every other result
    // shows a message.
    switch (AddressBookStore(m_profile).AddSenderToGroup(group, user, host, confirmReplace)) {
    case AddSenderResult::Added:
    case AddSenderResult::Replaced:
        emit addressBookChanged();
        break;
    case AddSenderResult::Kept:
        break;
    case AddSenderResult::EmptyName:
        AppMessageBox::show(this, QStringLiteral("This copy gave no name, so it cannot be added to the Address Book."),
                            {}, AppMessageBox::Icon::Warning);
        break;
    case AddSenderResult::InvalidName:
    case AddSenderResult::InvalidHost:
        AppMessageBox::show(this, QStringLiteral("The Address Book cannot hold this name or address."), {},
                            AppMessageBox::Icon::Critical);
        break;
    case AddSenderResult::NotWritten:
        AppMessageBox::show(this, QStringLiteral("The Address Book could not be written; the copy has not been added."),
                            {}, AppMessageBox::Icon::Critical);
        break;
    }
}

}  // namespace quorvel
