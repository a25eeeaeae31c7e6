/*
 * Builds the add-or-modify form: name and host fields, a group combo, and Add, Modify and Close
 * buttons. The dialog writes nothing itself. Add and Modify check the fields and hand them to the
 * callbacks given at construction, and each callback's result decides what follows. Add keeps the
 * dialog open for the next user, while Modify closes it only when its callback succeeds. Modify
 * stays disabled until setUser fills in an existing user.
 */
#include "gui/addressbook/UserEditDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/addressbook/BookDialogRules.h"
#include "core/platform/AsciiCase.h"
#include "gui/desktop/AppMessageBox.h"
#include "gui/desktop/FontScale.h"
#include "gui/desktop/Sound.h"
#include "gui/desktop/TextConversion.h"

namespace quorvel {
namespace {

// Each field takes at most 255 characters.
constexpr int kMaxFieldLength = 255;

QLineEdit* field(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(kMaxFieldLength);
    return edit;
}

}  // namespace

const QString UserEditDialog::kTitle = QStringLiteral("Add or modify user");

UserEditDialog::UserEditDialog(const QStringList& levels, const QString& level, Action add, Action modify,
                               QWidget* parent)
    : QDialog(parent),
      m_add(std::move(add)),
      m_modify(std::move(modify)),
      m_name(field(this, "userNameEdit")),
      m_host(field(this, "userHostEdit")),
      m_group(new QComboBox(this)),
      m_addButton(new QPushButton(QStringLiteral("&Add"), this)),
      m_modifyButton(new QPushButton(QStringLiteral("&Modify"), this)),
      m_closeButton(new QPushButton(QStringLiteral("&Close"), this)) {
    setObjectName(QStringLiteral("userEditDialog"));
    setWindowTitle(kTitle);

    m_group->setObjectName(QStringLiteral("groupCombo"));
    m_group->addItems(levels);
    // The level is matched with ASCII case ignored. With several matches the last one wins; with
    // none, the combo stays on its first entry.
    for (int i = 0; i < m_group->count(); ++i)
        if (sameIgnoringAsciiCase(toBytes(m_group->itemText(i)), toBytes(level)))
            m_group->setCurrentIndex(i);
    m_addButton->setObjectName(QStringLiteral("addButton"));
    // Add is the default button, so Enter in a field adds the user.
    m_addButton->setDefault(true);
    m_modifyButton->setObjectName(QStringLiteral("modifyButton"));
    m_modifyButton->setEnabled(false);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));

    auto* form = new QFormLayout;
    auto* nameLabel = new QLabel(QStringLiteral("&User name:"), this);
    nameLabel->setBuddy(m_name);
    auto* hostLabel = new QLabel(QStringLiteral("User &host:"), this);
    hostLabel->setBuddy(m_host);
    auto* groupLabel = new QLabel(QStringLiteral("&Group:"), this);
    groupLabel->setBuddy(m_group);
    form->addRow(nameLabel, m_name);
    form->addRow(hostLabel, m_host);
    form->addRow(groupLabel, m_group);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(m_addButton, QDialogButtonBox::ActionRole);
    buttons->addButton(m_modifyButton, QDialogButtonBox::ActionRole);
    // Close has the reject role and calls reject, as Esc does.
    buttons->addButton(m_closeButton, QDialogButtonBox::RejectRole);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(fontscale::width(260));

    connect(m_addButton, &QPushButton::clicked, this, &UserEditDialog::onAdd);
    connect(m_modifyButton, &QPushButton::clicked, this, &UserEditDialog::onModify);
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);
    m_name->setFocus();
}

void UserEditDialog::setUser(const QString& name, const QString& host) {
    m_name->setText(name);
    m_host->setText(host);
    m_modifyButton->setEnabled(true);
}

// Checks the name, then the host, then asks about an empty host. It stops at the first problem and
// moves focus to the field at fault. Only the host is trimmed; the name is checked as typed. An
// empty name gives just a sound, while any other name refusal shows a message under the renaming
// caption.
std::optional<UserEditDialog::Fields> UserEditDialog::checkedFields() {
    Fields fields{m_group->currentText(), m_name->text(), m_host->text().trimmed()};
    const NameCheck name = checkName(ItemKind::User, toBytes(fields.name));
    if (name == NameCheck::Empty) {
        Sound::playEvent(QStringLiteral("SystemQuestion"));
        m_name->setFocus();
        return std::nullopt;
    }
    if (name != NameCheck::Valid) {
        AppMessageBox::show(this, toText(bookdialog::refusalText(ItemKind::User, name)),
                            QString::fromLatin1(bookdialog::kErrorRenamingItem), AppMessageBox::Icon::Critical);
        m_name->setFocus();
        return std::nullopt;
    }
    const HostCheck host = checkHost(toBytes(fields.host));
    if (host != HostCheck::Valid) {
        AppMessageBox::show(this, toText(bookdialog::refusalText(host)), kTitle, AppMessageBox::Icon::Critical);
        m_host->setFocus();
        return std::nullopt;
    }
    if (bookdialog::asksAboutEmptyHost(toBytes(fields.host))) {
        // Allowed, but likely a slip: No (the default) goes back to fill it in.
        const auto answer = AppMessageBox::show(this, QString::fromLatin1(bookdialog::kEmptyHostQuestion), kTitle,
                                                AppMessageBox::Icon::Question, AppMessageBox::Buttons::YesNo,
                                                AppMessageBox::Answer::No);
        if (answer != AppMessageBox::Answer::Yes) {
            m_host->setFocus();
            return std::nullopt;
        }
    }
    return fields;
}

void UserEditDialog::onAdd() {
    const std::optional<Fields> fields = checkedFields();
    // A refused callback leaves the fields as they are, for another try.
    if (!fields || !m_add(fields->group, fields->name, fields->host))
        return;
    // Ready for the next user.
    m_name->setFocus();
    m_name->selectAll();
}

void UserEditDialog::onModify() {
    const std::optional<Fields> fields = checkedFields();
    if (!fields || !m_modify(fields->group, fields->name, fields->host))
        return;
    // The dialog closes only after the modify callback succeeded.
    accept();
}

}  // namespace quorvel
