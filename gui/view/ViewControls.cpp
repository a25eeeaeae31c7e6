/*
 * Builds the main view's five controls as children of the view, which parents each one, and gives
 * each an object name. It then chains the destination box, the auto-answer check, the compose box
 * and the Send button in tab order.
 */
#include "gui/view/ViewControls.h"

#include <QCheckBox>
#include <QPlainTextEdit>

#include "gui/view/CDestinationCombo.h"
#include "gui/widgets/CQCoolButton.h"

namespace quorvel {

ViewControls ViewControls::create(QWidget* view) {
    ViewControls controls;
    controls.sendButton = new CQCoolButton(view);
    controls.sendButton->setObjectName(QStringLiteral("sendButton"));
    controls.sendButton->setText(QStringLiteral("&Send Message"));
    controls.sendButton->setPicture(QIcon(QStringLiteral(":/buttons/send.svg")));

    controls.destinationCombo = new CDestinationCombo(view);
    controls.destinationCombo->setObjectName(QStringLiteral("destinationCombo"));

    controls.composeEdit = new QPlainTextEdit(view);
    controls.composeEdit->setObjectName(QStringLiteral("composeEdit"));
    // Tab moves focus out of the compose box instead of inserting a tab, so the tab chain can be
    // followed.
    controls.composeEdit->setTabChangesFocus(true);
    controls.composeEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    controls.autoAnswerCheck = new QCheckBox(QStringLiteral("&AutoAnswer"), view);
    controls.autoAnswerCheck->setObjectName(QStringLiteral("autoAnswerCheck"));

    controls.displayEdit = new QPlainTextEdit(view);
    controls.displayEdit->setObjectName(QStringLiteral("displayEdit"));
    controls.displayEdit->setReadOnly(true);
    controls.displayEdit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The read-only display can be selected with the mouse or keyboard, but it takes focus only by
    // a click, so Tab passes it by.
    controls.displayEdit->setFocusPolicy(Qt::ClickFocus);
    controls.displayEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    // The chain runs destination, auto-answer, compose, Send; the display is not in it.
    QWidget::setTabOrder(controls.destinationCombo, controls.autoAnswerCheck);
    QWidget::setTabOrder(controls.autoAnswerCheck, controls.composeEdit);
    QWidget::setTabOrder(controls.composeEdit, controls.sendButton);
    return controls;
}

}  // namespace quorvel
