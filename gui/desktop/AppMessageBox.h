#pragma once
// Every message box and modal dialog of the program goes through this class. A test
// switches it into test mode: nothing is shown, each box takes the next pre-set answer
// (else its default button), and every box is recorded with its text, caption and icon.
#include <QList>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace quorvel {

class AppMessageBox {
public:
    enum class Icon { None, Information, Warning, Critical, Question };
    enum class Buttons { Ok, YesNo };
    enum class Answer { Ok, Cancel, Yes, No };

    struct Shown {
        QString caption;
        QString text;
        Icon icon = Icon::None;
        Buttons buttons = Buttons::Ok;
        QString dialog;  // object name of a modal dialog, empty for a message box
    };

    // The caption of every box shown without one of its own.
    static QString applicationTitle();

    // Shows a modal box. An empty caption means the application title. The default answer
    // is the first button unless given.
    static Answer show(QWidget* parent, const QString& text, const QString& caption = {}, Icon icon = Icon::None,
                       Buttons buttons = Buttons::Ok, Answer defaultAnswer = Answer::Ok);

    // Shows a box with an OK button that waits for nobody: the program goes on while it
    // stands, and it goes when the user closes it. Recorded in test mode as show() is.
    static void inform(QWidget* parent, const QString& text, Icon icon = Icon::Information);

    // Runs a modal dialog (QDialog::exec). In test mode the dialog is recorded with its
    // window title, the given text and icon, handed to the dialog inspector if one is
    // set, and the result is Accepted.
    static int execDialog(QDialog& dialog, const QString& text = {}, Icon icon = Icon::None);

    // Test seam.
    static void setTestMode(bool on);
    static bool testMode();
    static void setNextAnswer(Answer answer);  // queued; consumed by the next boxes in turn
    static void setDialogInspector(std::function<void(QDialog&)> inspector);
    static const QList<Shown>& shown();
    static void resetTestState();  // forgets answers, records and the inspector

    // Texts keep the program's CR LF line ends; a box shows them as plain line breaks.
    static QString displayText(const QString& text);
};

}  // namespace quorvel
