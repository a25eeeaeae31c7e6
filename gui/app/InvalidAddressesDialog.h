#pragma once
// The list of addresses a send could not reach, for more addresses than a message box
// shows well: a read-only scrolling list, the exclamation icon and one OK button.
#include <QDialog>

class QPlainTextEdit;

namespace quorvel {

class InvalidAddressesDialog : public QDialog {
    Q_OBJECT
public:
    static const QString kExplanation;

    // list: the addresses joined by CR LF. note, when not empty, is shown below the list.
    InvalidAddressesDialog(const QString& title, const QString& list, QWidget* parent = nullptr,
                           const QString& note = {});

    QString addresses() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPlainTextEdit* m_list;
};

}  // namespace quorvel
