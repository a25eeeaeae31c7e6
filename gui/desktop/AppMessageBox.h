#pragma once
// Every message box and modal dialog of the program goes through this class. The boxes
// are shown with Qt unless another presenter stands in for it, which is then told each box
// with its text, caption and icon and gives the answer.
#include <QString>

class QDialog;
class QWidget;

namespace quorvel {

class AppMessageBox {
public:
    enum class Icon { None, Information, Warning, Critical, Question };
    // OkResend: OK and "Resend" beside it, for a send's report.
    enum class Buttons { Ok, YesNo, OkResend };
    enum class Answer { Ok, Cancel, Yes, No, Resend };

    static const QString kResendText;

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
    // stands, and it goes when the user closes it.
    static void inform(QWidget* parent, const QString& text, Icon icon = Icon::Information);

    // Runs a modal dialog (QDialog::exec). A presenter is told the dialog with its window
    // title, the given text and icon, and gives the result.
    static int execDialog(QDialog& dialog, const QString& text = {}, Icon icon = Icon::None);

    // What shows the boxes in place of Qt's. Called on the GUI thread.
    class Presenter {
    public:
        virtual ~Presenter() = default;
        virtual Answer show(QWidget* parent, const Shown& box, Answer defaultAnswer) = 0;
        virtual void inform(QWidget* parent, const Shown& box) = 0;
        virtual int execDialog(QDialog& dialog, const Shown& box) = 0;
    };
    // The presenter for every later box (nullptr: Qt's boxes). The caller keeps it alive
    // while it is set.
    static void setPresenter(Presenter* presenter);

    // Texts keep the program's CR LF line ends; a box shows them as plain line breaks.
    static QString displayText(const QString& text);
};

}  // namespace quorvel
