#pragma once
// The list of addresses a send could not reach, for more addresses than a message box
// shows well: a read-only scrolling list, the exclamation icon, an OK button and, when
// offered, "Resend" beside it.
#include <QDialog>

class QPlainTextEdit;

namespace quorvel {

class InvalidAddressesDialog : public QDialog {
    Q_OBJECT
public:
    static const QString kExplanation;

    // list: the addresses joined by CR LF. note, when not empty, is shown below the list.
    InvalidAddressesDialog(const QString& title, const QString& list, QWidget* parent = nullptr,
                           const QString& note = {}, bool offerResend = false);

    QString addresses() const;
    // The user closed the dialog with "Resend".
    bool resendChosen() const { return m_resendChosen; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPlainTextEdit* m_list;
    bool m_resendChosen = false;
};

}  // namespace quorvel
