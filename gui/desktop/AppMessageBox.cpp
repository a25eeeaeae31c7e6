/*
 * Shows message boxes and modal dialogs with Qt, or hands each one to a presenter set by
 * setPresenter, which receives the caption, text, icon and buttons and returns the answer. show,
 * inform and execDialog all read the same static pointer, so a presenter affects every box shown
 * after it is set. Boxes show their text as plain text, with CR LF line ends turned into single
 * line breaks.
 */
#include "gui/desktop/AppMessageBox.h"

#include <QDialog>
#include <QMessageBox>
#include <QPushButton>

namespace quorvel {
namespace {

// A function-local static, so the pointer is null before any use and needs no order of static
// initialisation; null means Qt's boxes.
AppMessageBox::Presenter*& presenter() {
    static AppMessageBox::Presenter* standIn = nullptr;
    return standIn;
}

QMessageBox::Icon qtIcon(AppMessageBox::Icon icon) {
    switch (icon) {
    case AppMessageBox::Icon::Information:
        return QMessageBox::Information;
    case AppMessageBox::Icon::Warning:
        return QMessageBox::Warning;
    case AppMessageBox::Icon::Critical:
        return QMessageBox::Critical;
    case AppMessageBox::Icon::Question:
        return QMessageBox::Question;
    case AppMessageBox::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

const QString AppMessageBox::kResendText = QStringLiteral("Resend");

QString AppMessageBox::applicationTitle() { return QStringLiteral("QuorvelMessenger 2.0"); }

QString AppMessageBox::displayText(const QString& text) {
    QString shown = text;
    // Pairs are replaced before stray CRs are removed, so "a\r\n\r\nb" becomes "a\n\nb": two
    // breaks, not four.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    shown.remove(QLatin1Char('\r'));
    return shown;
}

AppMessageBox::Answer AppMessageBox::show(QWidget* parent, const QString& text, const QString& caption, Icon icon,
                                          Buttons buttons, Answer defaultAnswer) {
    const QString title = caption.isEmpty() ? applicationTitle() : caption;
    if (Presenter* standIn = presenter())
        return standIn->show(parent, {title, text, icon, buttons, {}}, defaultAnswer);

    QMessageBox box(qtIcon(icon), title, displayText(text), QMessageBox::NoButton, parent);
    // Plain text, so a text that looks like markup is shown as written.
    box.setTextFormat(Qt::PlainText);
    if (buttons == Buttons::YesNo) {
        QPushButton* yes = box.addButton(QMessageBox::Yes);
        QPushButton* no = box.addButton(QMessageBox::No);
        // Yes is the default unless the caller asks for No; Escape always answers No.
        box.setDefaultButton(defaultAnswer == Answer::No ? no : yes);
        box.setEscapeButton(no);
    } else {
        QPushButton* ok = box.addButton(QMessageBox::Ok);
        box.setDefaultButton(ok);
        // Escape closes an OK box as if OK had been pressed.
        box.setEscapeButton(ok);
    }
    QPushButton* resend = nullptr;
    if (buttons == Buttons::OkResend) {
        // Resend has no standard button, so it is matched by pointer before standardButton is
        // asked.
        resend = box.addButton(kResendText, QMessageBox::ActionRole);
        resend->setObjectName(QStringLiteral("resendButton"));
    }
    box.exec();
    if (resend && box.clickedButton() == resend)
        return Answer::Resend;
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Ok:
        return Answer::Ok;
    default:
        // Any other outcome counts as No for a yes/no box and as OK otherwise.
        return buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
    }
}

void AppMessageBox::inform(QWidget* parent, const QString& text, Icon icon) {
    if (Presenter* standIn = presenter()) {
        standIn->inform(parent, {applicationTitle(), text, icon, Buttons::Ok, {}});
        return;
    }
    // Allocated on the heap and deleted on close, because show() returns at once and the box
    // outlives this call.
    auto* box = new QMessageBox(qtIcon(icon), applicationTitle(), displayText(text), QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

int AppMessageBox::execDialog(QDialog& dialog, const QString& text, Icon icon) {
    if (Presenter* standIn = presenter())
        return standIn->execDialog(dialog, {dialog.windowTitle(), text, icon, Buttons::Ok, dialog.objectName()});
    return dialog.exec();
}

void AppMessageBox::setPresenter(Presenter* standIn) { presenter() = standIn; }

}  // namespace quorvel
