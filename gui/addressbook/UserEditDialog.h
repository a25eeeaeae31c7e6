#pragma once
// "Add or modify user": a user's name and host and the level it belongs to. "&Add" stores
// a user and keeps the dialog open for the next one; "&Modify" changes the user the
// dialog was opened on (its name, host or group) and closes. Names and hosts are checked
// here, and a user without a host is stored only once the user said to keep it; the store
// writes are the Address Book's, which say whether the store took them. When it did not,
// the dialog stays open with what the user typed.
#include <functional>
#include <optional>

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace quorvel {

class UserEditDialog : public QDialog {
    Q_OBJECT
public:
    static const QString kTitle;

    // Stores the user (group as the combo names it); false when the store did not take it.
    using Action = std::function<bool(const QString& group, const QString& name, const QString& host)>;

    // levels: "Outside Any Group" and the groups, as the Address Book's combo offers them;
    // level: the one shown there, selected here.
    UserEditDialog(const QStringList& levels, const QString& level, Action add, Action modify,
                   QWidget* parent = nullptr);

    // The user "&Modify" changes; without one "&Modify" stays disabled.
    void setUser(const QString& name, const QString& host);

    void onAdd();
    void onModify();

private:
    struct Fields {
        QString group, name, host;
    };
    // The fields when they can be stored; otherwise the user has been told and the focus
    // is in the field to correct.
    std::optional<Fields> checkedFields();

    Action m_add;
    Action m_modify;
    QLineEdit* m_name;
    QLineEdit* m_host;
    QComboBox* m_group;
    QPushButton* m_addButton;
    QPushButton* m_modifyButton;
    QPushButton* m_closeButton;
};

}  // namespace quorvel
