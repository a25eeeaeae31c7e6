#pragma once
// The destination box: an editable, sorted list of users, groups and "< All users >",
// each item drawn with its icon, that completes what the user types. Backspace and
// Delete switch the completion off until the next other key, so the user can shorten a
// completed text.
#include <functional>
#include <string>
#include <vector>

#include <QComboBox>
#include <QIcon>

#include "core/addressbook/DestinationSnapshot.h"

namespace quorvel {

class CDestinationCombo : public QComboBox {
    Q_OBJECT

public:
    // Item values: a user of the root level, all active users, group i as kFirstGroup + i.
    static constexpr int kUserValue = DestinationEntry::kUserValue;
    static constexpr int kAllUsersValue = DestinationEntry::kAllUsersValue;
    static constexpr int kFirstGroupValue = DestinationEntry::kFirstGroupValue;
    static constexpr int kItemHeight = 17;

    explicit CDestinationCombo(QWidget* parent = nullptr);

    // Offers the snapshot's entries in place of all items; the edit text is left empty.
    void setDestinations(const DestinationSnapshot& destinations) { setDestinations(destinations.entries()); }
    // Offers the entries in place of all items, in the case-insensitive order of their
    // texts (entries of equal texts in the order given), put in at once: a book of a
    // hundred thousand users fills the box in a moment.
    void setDestinations(const std::vector<DestinationEntry>& entries);
    // The item's value, -1 for an index out of range.
    int itemValue(int index) const;
    // The first item whose text starts with prefix, ignoring case; -1 when none does.
    int findPrefix(const QString& prefix) const;
    bool autoComplete() const { return m_bAutoComplete; }

    // The icon drawn for an item value.
    QIcon iconFor(int value) const;

    // Tells whether a user's host (address or system name) answered discovery lately; such
    // users carry the "online" mark (a green dot on their icon, "online" in their tip).
    void setPresence(std::function<bool(const std::string& host)> online) { m_online = std::move(online); }
    // Marks the users that are online now; the list does so each time it drops down.
    void updateOnlineMarks();
    bool isMarkedOnline(int index) const;

    // The list drops down at least as wide as its widest item, so that no address is cut
    // (a name too long for a list is shown shortened, whole in its tip).
    void showPopup() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onEditUpdate(const QString& text);

    bool m_bAutoComplete = true;
    QWidget* m_watchedPopup = nullptr;  // the list's window, once it has been shown
    QIcon m_userIcon;
    QIcon m_allUsersIcon;
    QIcon m_groupIcon;
    std::function<bool(const std::string& host)> m_online;
};

}  // namespace quorvel
