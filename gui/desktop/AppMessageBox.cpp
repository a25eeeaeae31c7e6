#include "gui/desktop/AppMessageBox.h"

#include <QDialog>
#include <QMessageBox>
#include <QPushButton>

#include <deque>

namespace quorvel {
namespace {

struct TestState {
    bool on = false;
    std::deque<AppMessageBox::Answer> answers;
    std::function<void(QDialog&)> inspector;
    QList<AppMessageBox::Shown> shown;
};

TestState& testState() {
    static TestState state;
    return state;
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

QString AppMessageBox::applicationTitle() { return QStringLiteral("QuorvelMessenger 2.0"); }

QString AppMessageBox::displayText(const QString& text) {
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    shown.remove(QLatin1Char('\r'));
    return shown;
}

AppMessageBox::Answer AppMessageBox::show(QWidget* parent, const QString& text, const QString& caption, Icon icon,
                                          Buttons buttons, Answer defaultAnswer) {
    const QString title = caption.isEmpty() ? applicationTitle() : caption;
    TestState& state = testState();
    if (state.on) {
        state.shown.append({title, text, icon, buttons, {}});
        if (state.answers.empty())
            return defaultAnswer;
        const Answer answer = state.answers.front();
        state.answers.pop_front();
        return answer;
    }

    QMessageBox box(qtIcon(icon), title, displayText(text), QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    if (buttons == Buttons::YesNo) {
        QPushButton* yes = box.addButton(QMessageBox::Yes);
        QPushButton* no = box.addButton(QMessageBox::No);
        box.setDefaultButton(defaultAnswer == Answer::No ? no : yes);
        box.setEscapeButton(no);
    } else {
        box.setDefaultButton(box.addButton(QMessageBox::Ok));
    }
    box.exec();
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Ok:
        return Answer::Ok;
    default:
        return buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
    }
}

void AppMessageBox::inform(QWidget* parent, const QString& text, Icon icon) {
    TestState& state = testState();
    if (state.on) {
        state.shown.append({applicationTitle(), text, icon, Buttons::Ok, {}});
        return;
    }
    auto* box = new QMessageBox(qtIcon(icon), applicationTitle(), displayText(text), QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

int AppMessageBox::execDialog(QDialog& dialog, const QString& text, Icon icon) {
    TestState& state = testState();
    if (state.on) {
        state.shown.append({dialog.windowTitle(), text, icon, Buttons::Ok, dialog.objectName()});
        // A copy, so an inspector may open further dialogs or reset the seam.
        const auto inspector = state.inspector;
        if (inspector)
            inspector(dialog);
        return QDialog::Accepted;
    }
    return dialog.exec();
}

void AppMessageBox::setTestMode(bool on) { testState().on = on; }
bool AppMessageBox::testMode() { return testState().on; }
void AppMessageBox::setNextAnswer(Answer answer) { testState().answers.push_back(answer); }
void AppMessageBox::setDialogInspector(std::function<void(QDialog&)> inspector) {
    testState().inspector = std::move(inspector);
}
const QList<AppMessageBox::Shown>& AppMessageBox::shown() { return testState().shown; }

void AppMessageBox::resetTestState() {
    TestState& state = testState();
    state.answers.clear();
    state.inspector = nullptr;
    state.shown.clear();
}

}  // namespace quorvel
