/*
 * Builds a warning dialog that lists the addresses a send could not reach. The first row holds the
 * style's warning icon and the explanation. Below it, the read-only list spans both columns,
 * followed by an optional wrapped note and a centred row with OK and, when offered, Resend. Resend
 * sets m_resendChosen before accepting, so after exec the caller can tell it from OK. The system
 * asterisk sound plays each time the dialog is shown.
 */
#include "gui/app/InvalidAddressesDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStyle>

#include "gui/desktop/AppMessageBox.h"
#include "gui/desktop/Sound.h"
#include "gui/widgets/CQCoolButton.h"

namespace quorvel {

const QString InvalidAddressesDialog::kExplanation =
    QStringLiteral("The following addresses possibly invalid\r\nor hosts not respond:");

InvalidAddressesDialog::InvalidAddressesDialog(const QString& title, const QString& list, QWidget* parent,
                                               const QString& note, bool offerResend)
    : QDialog(parent), m_list(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("invalidAddressesDialog"));
    setWindowTitle(title);

    auto* icon = new QLabel(this);
    // The icon side comes from the style's message-box metric, so it matches the size of a
    // standard message box's icon.
    const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(side, side));
    auto* explanation = new QLabel(AppMessageBox::displayText(kExplanation), this);

    m_list->setObjectName(QStringLiteral("addressList"));
    m_list->setReadOnly(true);
    // Without wrapping and with the scroll bar always on, each address keeps its own line, however
    // long the address or the list.
    m_list->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The list goes through the same displayText as the explanation and the note, so all three are
    // shown alike.
    m_list->setPlainText(AppMessageBox::displayText(list));

    auto* ok = CQCoolButton::createOkButton(this);

    auto* layout = new QGridLayout(this);
    layout->addWidget(icon, 0, 0, Qt::AlignTop);
    layout->addWidget(explanation, 0, 1);
    layout->addWidget(m_list, 1, 0, 1, 2);
    // row is the next free grid row: the buttons land on row 2 without a note and on row 3 with
    // one.
    int row = 2;
    if (!note.isEmpty()) {
        auto* noteLabel = new QLabel(AppMessageBox::displayText(note), this);
        noteLabel->setObjectName(QStringLiteral("note"));
        noteLabel->setWordWrap(true);
        layout->addWidget(noteLabel, row++, 0, 1, 2);
    }
    auto* buttons = new QHBoxLayout;
    // The stretches on both sides keep OK, and Resend when present, centred under the list.
    buttons->addStretch();
    buttons->addWidget(ok);
    if (offerResend) {
        auto* resend = new CQCoolButton(this);
        resend->setObjectName(QStringLiteral("resendButton"));
        resend->setText(AppMessageBox::kResendText);
        connect(resend, &QPushButton::clicked, this, [this] {
            // Set before accept(), so resendChosen() already reads true when exec returns.
            m_resendChosen = true;
            accept();
        });
        buttons->addWidget(resend);
    }
    buttons->addStretch();
    layout->addLayout(buttons, row, 0, 1, 2);
    resize(320, 300);
}

QString InvalidAddressesDialog::addresses() const { return m_list->toPlainText(); }

void InvalidAddressesDialog::showEvent(QShowEvent* event) {
    // The sound plays after the base class has handled the show, on every show, not just the
    // first.
    QDialog::showEvent(event);
    Sound::playEvent(QStringLiteral("SystemAsterisk"));
}

}  // namespace quorvel
