/*
 * Builds the Address Book dialog and lists one level of the book at a time. The constructor
 * creates the widgets and their connections, hands the presence test to the list, restores column
 * widths and sort from the profile, then shows the root level; the destructor writes the view
 * state back. showRootLevel refills the group combo, with the root entry at index 0 and the
 * store's groups after it, and lists root users and groups. enterGroup lists only one group's
 * users. Both end in listLevel, which refills and re-sorts the list and sets the caption and
 * buttons from m_level, m_groupCount and m_userCount.
 */
#include "gui/addressbook/AddressBookDialog.h"

#include <algorithm>
#include <climits>

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/addressbook/BookDialogRules.h"
#include "core/platform/AsciiCase.h"
#include "core/settings/ProfileValues.h"
#include "gui/addressbook/AddressBookItemDelegate.h"
#include "gui/addressbook/AddressBookList.h"
#include "gui/desktop/FontScale.h"
#include "gui/desktop/TextConversion.h"
#include "gui/widgets/CQCoolButton.h"

namespace quorvel {
namespace {

// No saved width makes a column too narrow to find again.
constexpr int kMinColumnWidth = 20;

// A width the user left is this desktop's pixels; the first default is the reference
// desktop's, scaled to this one.
int columnWidth(const Profile& profile, const IntSetting& setting) {
    // INT_MIN means nothing is saved, so any other stored number is taken as this desktop's pixels
    // without scaling, even zero or a negative one.
    const int stored = profile.readInt(setting.section, setting.name, INT_MIN);
    const int width = stored == INT_MIN ? fontscale::width(setting.defaultValue) : stored;
    // The scaled minimum always wins over a smaller width, so a stored 5 comes back as
    // fontscale::width(20).
    return std::max(width, fontscale::width(kMinColumnWidth));
}

// Icon-only tool buttons take no focus and are not auto-default, so Enter still reaches the Close
// button, which is the dialog's default.
CQCoolButton* toolButton(QWidget* parent, const char* name, const QString& picture, const QString& tip) {
    auto* button = new CQCoolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setPicture(QIcon(picture));
    button->setIconSize(QSize(20, 20));
    button->setToolTip(tip);
    button->setFocusable(false);
    button->setAutoDefault(false);
    return button;
}

QLabel* legendMark(QWidget* parent, const QIcon& mark) {
    auto* label = new QLabel(parent);
    // The legend marks are drawn at the same size the delegate uses for the marks in the rows.
    label->setPixmap(mark.pixmap(AddressBookItemDelegate::kMarkSize, AddressBookItemDelegate::kMarkSize));
    return label;
}

}  // namespace

const QString AddressBookDialog::kTitle = QStringLiteral("Address Book");
// The root entry's text is the store's own root-level name, so isRootLevel and isShown can compare
// m_level with it through the store.
const QString AddressBookDialog::kRootLevel = QString::fromLatin1(AddressBookStore::kRootLevelName);

AddressBookDialog::AddressBookDialog(Profile& profile, QWidget* parent,
                                     std::function<bool(const std::string& host)> online)
    : QDialog(parent), m_profile(profile), m_book(profile), m_level(kRootLevel) {
    setObjectName(QStringLiteral("addressBookDialog"));
    setWindowTitle(kTitle);
    buildControls();
    // The presence test is given to the list before showRootLevel below adds any rows.
    m_list->setPresence(std::move(online));
    // This must come before showRootLevel: listLevel re-sorts by the list's current sort column
    // and order, so the restored sort already applies to the first listing.
    restoreViewState();
    showRootLevel();
    m_list->setFocus();
}

AddressBookDialog::~AddressBookDialog() { saveViewState(); }

void AddressBookDialog::buildControls() {
    m_groupCombo = new QComboBox(this);
    m_groupCombo->setObjectName(QStringLiteral("groupCombo"));
    m_groupCombo->setToolTip(QStringLiteral("Go to a different group"));
    m_groupCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_groupCombo->setMinimumContentsLength(16);
    m_upButton = toolButton(this, "upButton", QStringLiteral(":/addressbook/up.svg"),
                            QStringLiteral("Up One Level (Backspace)"));
    m_addUserButton = toolButton(this, "addUserButton", QStringLiteral(":/addressbook/adduser.svg"),
                                 QStringLiteral("Add New User  (Insert)"));
    m_addGroupButton = toolButton(this, "addGroupButton", QStringLiteral(":/addressbook/addgroup.svg"),
                                  QStringLiteral("Add New Group (Ctrl+Insert)"));
    m_removeButton =
        toolButton(this, "removeButton", QStringLiteral(":/addressbook/remove.svg"), QStringLiteral("Remove Item"));

    m_list = new AddressBookList(this);
    m_list->setObjectName(QStringLiteral("bookList"));

    m_closeButton = new CQCoolButton(this);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setText(QStringLiteral("&Close"));
    m_closeButton->setDefault(true);

    auto* top = new QHBoxLayout;
    top->addWidget(m_groupCombo, 1);
    for (CQCoolButton* button : {m_upButton, m_addUserButton, m_addGroupButton, m_removeButton})
        top->addWidget(button);

    const AddressBookItemDelegate* marks = m_list->rowDelegate();
    auto* legend = new QGridLayout;
    legend->addWidget(legendMark(this, marks->markIcon(false)), 0, 0);
    legend->addWidget(new QLabel(QStringLiteral("- deactive user/group (caused to stop receiving messages)"), this), 0,
                      1);
    legend->addWidget(legendMark(this, marks->markIcon(true)), 1, 0);
    legend->addWidget(new QLabel(QStringLiteral("- active user/group (default state)"), this), 1, 1);
    legend->setColumnStretch(1, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addLayout(legend, 1);
    bottom->addWidget(m_closeButton, 0, Qt::AlignBottom);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_list, 1);
    layout->addLayout(bottom);

    connect(m_groupCombo, &QComboBox::activated, this, [this](int index) {
        // Index 0 is the root entry that fillCombo always puts first; -1, no entry, also leads to
        // the root level.
        if (index <= 0)
            showRootLevel();
        else
            enterGroup(m_groupCombo->itemText(index));
    });
    connect(m_upButton, &QPushButton::clicked, this, &AddressBookDialog::showRootLevel);
    connect(m_addUserButton, &QPushButton::clicked, this, &AddressBookDialog::addNewUser);
    connect(m_addGroupButton, &QPushButton::clicked, this, &AddressBookDialog::addNewGroup);
    connect(m_removeButton, &QPushButton::clicked, this, &AddressBookDialog::removeSelected);
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::accept);

    connect(m_list, &AddressBookList::stateMarkClicked, this, &AddressBookDialog::toggleFromMark);
    connect(m_list, &AddressBookList::openRequested, this, &AddressBookDialog::open);
    connect(m_list, &AddressBookList::requested, this, [this](AddressBookList::Request request) {
        switch (request) {
        case AddressBookList::Request::ToggleSelected:
            toggleItems(m_list->selectedRows());
            break;
        case AddressBookList::Request::Remove:
            removeSelected();
            break;
        case AddressBookList::Request::AddUser:
            addNewUser();
            break;
        case AddressBookList::Request::AddGroup:
            addNewGroup();
            break;
        // Up and Refresh both go to the root level, since a group is the only level below it; a
        // Refresh shown inside a group therefore leaves that group.
        case AddressBookList::Request::UpOneLevel:
        case AddressBookList::Request::Refresh:
            showRootLevel();
            break;
        }
    });
    // Selection changes only affect the Remove button, which needs at least one selected row.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &AddressBookDialog::updateButtons);
    // The rename is finished once the editor has closed, so that a refusal can reopen it.
    connect(m_list->rowDelegate(), &AddressBookItemDelegate::renameCommitted, this,
            [this](const QModelIndex& index, const QString& text) {
                // A persistent index follows the row if the list changes before the queued call
                // runs, and becomes invalid if the row is gone, in which case the rename is
                // dropped.
                const QPersistentModelIndex row(index);
                QMetaObject::invokeMethod(
                    this,
                    [this, row, text] {
                        if (row.isValid())
                            finishRename(m_list->topLevelItem(row.row()), text);
                    },
                    Qt::QueuedConnection);
            });
}

void AddressBookDialog::restoreViewState() {
    m_list->header()->resizeSection(0, columnWidth(m_profile, addressbook::Column1));
    m_list->header()->resizeSection(1, columnWidth(m_profile, addressbook::Column2));
    m_list->sortBy(addressbook::SortColumn.read(m_profile),
                   addressbook::SortAscending.read(m_profile) == settings::kOn);

    // Wide enough for both columns as they were left.
    const int listWidth =
        m_list->header()->length() + m_list->verticalScrollBar()->sizeHint().width() + 2 * m_list->frameWidth() + 2;
    const QMargins margins = layout()->contentsMargins();
    // The dialog never shrinks below its size hint, and is at least a scaled 330 pixels high.
    resize(std::max(sizeHint().width(), listWidth + margins.left() + margins.right()),
           std::max(sizeHint().height(), fontscale::height(330)));
}

void AddressBookDialog::saveViewState() {
    // The view state is no user data: a store that does not take it is not worth a box.
    addressbook::Column1.write(m_profile, m_list->header()->sectionSize(0));
    addressbook::Column2.write(m_profile, m_list->header()->sectionSize(1));
    addressbook::SortColumn.write(m_profile, m_list->sortColumn());
    addressbook::SortAscending.write(m_profile, m_list->sortAscending() ? settings::kOn : settings::kOff);
}

bool AddressBookDialog::isRootLevel() const { return AddressBookStore::isRootLevel(toBytes(m_level)); }

bool AddressBookDialog::isShown(const QString& group) const {
    const std::string wanted = toBytes(group);
    // A name the store counts as the root level matches only while the root is shown; any other
    // name matches the shown group ignoring ASCII case, so "friends" finds "Friends".
    return AddressBookStore::isRootLevel(wanted) ? isRootLevel() : sameIgnoringAsciiCase(wanted, toBytes(m_level));
}

int AddressBookDialog::comboIndexOf(const QString& group) const {
    const std::string wanted = toBytes(group);
    // The search starts at 1 to skip the root entry, so a group can never be matched to index 0.
    for (int i = 1; i < m_groupCombo->count(); ++i)
        if (sameIgnoringAsciiCase(toBytes(m_groupCombo->itemText(i)), wanted))
            return i;
    return -1;
}

QStringList AddressBookDialog::levelNames() const {
    QStringList names;
    for (int i = 0; i < m_groupCombo->count(); ++i)
        names.append(m_groupCombo->itemText(i));
    return names;
}

void AddressBookDialog::fillCombo(const std::vector<GroupEntry>& groups) {
    m_groupCombo->clear();
    m_groupCombo->addItem(kRootLevel);
    for (const GroupEntry& group : groups)
        m_groupCombo->addItem(toText(group.name));
}

void AddressBookDialog::listLevel(const std::vector<UserEntry>& users, const std::vector<GroupEntry>& groups) {
    m_list->clear();
    for (const UserEntry& user : users)
        m_list->addRow(ItemKind::User, toText(user.name), toText(user.host), user.active);
    for (const GroupEntry& group : groups)
        m_list->addRow(ItemKind::Group, toText(group.name), QString(), group.active);
    // Only users are counted here; the group count comes from the last root listing.
    m_userCount = users.size();
    // Rows are added unsorted, so the list is sorted again by its current column and order.
    m_list->sortBy(m_list->sortColumn(), m_list->sortAscending());
    updateCaption();
    updateButtons();
}

void AddressBookDialog::showRootLevel() {
    m_level = kRootLevel;
    const std::vector<GroupEntry> groups = m_book.ListGroups();
    // m_groupCount is set only here, so while a group is shown the caption still uses the group
    // count from the last root listing.
    m_groupCount = groups.size();
    fillCombo(groups);
    m_groupCombo->setCurrentIndex(0);
    listLevel(m_book.ListUsers({}), groups);
}

void AddressBookDialog::enterGroup(const QString& group) {
    m_level = group;
    const int index = comboIndexOf(group);
    // A group not found in the combo leaves the combo on its previous entry while the list still
    // shows that group's users.
    if (index > 0)
        m_groupCombo->setCurrentIndex(index);
    // Inside a group no groups are listed, only the users the store holds under that name.
    listLevel(m_book.ListUsers(toBytes(group)), {});
}

void AddressBookDialog::updateCaption() {
    setWindowTitle(toText(bookdialog::caption(isRootLevel(), m_groupCount, m_userCount)));
}

void AddressBookDialog::updateButtons() {
    // Up is enabled only inside a group, and Add Group only at the root level, since groups are
    // not nested.
    m_upButton->setEnabled(!isRootLevel());
    m_addGroupButton->setEnabled(isRootLevel());
    m_removeButton->setEnabled(!m_list->selectedRows().isEmpty());
}

}  // namespace quorvel
