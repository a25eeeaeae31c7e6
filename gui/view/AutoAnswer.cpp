#include "gui/view/AutoAnswer.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTextCursor>

#include "core/destination/CopyFiles.h"
#include "core/messages/ArrivalDesk.h"
#include "core/messages/AutoReply.h"
#include "core/platform/Paths.h"
#include "gui/desktop/TextConversion.h"
#include "gui/view/BoxText.h"
#include "gui/view/CDestinationCombo.h"
#include "gui/view/Composer.h"
#include "gui/widgets/CQCoolButton.h"

namespace quorvel {

namespace {

std::string autoAnswerFilePath() { return dataFolderPath() + kAutoAnswerFileName; }

}  // namespace

AutoAnswer::AutoAnswer(const ViewControls& controls, Composer& composer, ArrivalDesk& desk, QObject* parent)
    : QObject(parent), m_controls(controls), m_composer(composer), m_desk(desk) {
    connect(m_controls.composeEdit, &QPlainTextEdit::textChanged, this, &AutoAnswer::onComposeChanged);
}

void AutoAnswer::toggle() {
    if (!m_bAutoAnswer) {
        switchOn();
    } else {
        switchOff();
    }
    m_controls.autoAnswerCheck->setChecked(m_bAutoAnswer);
}

void AutoAnswer::switchOn() {
    QPlainTextEdit* compose = m_controls.composeEdit;
    const bool programText = m_composer.state().replaceable();
    m_controls.sendButton->setEnabled(false);
    // Before the mode has ever been left there is no file: the box's text is the answer.
    if (const std::optional<std::string> answer = readCopyFile(autoAnswerFilePath())) {
        const QString answerText = toBoxText(*answer);
        if (programText) {
            m_composer.setText(answerText);
        } else {
            // The user's words stay; the answer follows them, selected.
            const QString draft = compose->toPlainText();
            m_composer.setText(draft + QLatin1Char('\n') + answerText);
            QTextCursor cursor = compose->textCursor();
            cursor.setPosition(int(draft.size()) + 1);
            cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
            compose->setTextCursor(cursor);
            compose->ensureCursorVisible();
        }
    }
    // The answer is typed next, in the compose box, not into the AutoAnswer box (where a
    // space would untick it again): a text the program put there is selected, so typing
    // replaces it; the user's own words keep their caret or selection.
    if (programText) {
        m_composer.focusSelectAll();
    } else {
        compose->setFocus();
    }
    emit statusMessage(QStringLiteral("AutoAnswer mode."));
    m_bAutoAnswer = true;
    m_composer.state().filled();
    m_desk.setAutoAnswer(toMessageText(compose->toPlainText()));
}

void AutoAnswer::switchOff() {
    // The mode ends before the compose box is refilled: the quote put there must not reach
    // the desk as the answer to the next message.
    m_bAutoAnswer = false;
    m_desk.setAutoAnswer(std::nullopt);
    m_controls.sendButton->setEnabled(true);
    // A file that cannot be written loses the answer for the next use, nothing else.
    writeCopyFile(autoAnswerFilePath(), toMessageText(m_controls.composeEdit->toPlainText()));
    m_controls.composeEdit->setFocus();
    if (m_desk.current() > 0) {
        const StoredMessage current = m_desk.message(m_desk.current());
        m_composer.setQuoteOf(current);
        m_controls.destinationCombo->setEditText(toText(current.sender));
    }
    m_composer.focusSelectAll();
    emit statusMessage(QStringLiteral("Ready."));
    m_composer.state().filled();
}

void AutoAnswer::onComposeChanged() {
    if (m_bAutoAnswer) {
        m_desk.setAutoAnswer(toMessageText(m_controls.composeEdit->toPlainText()));
    }
}

}  // namespace quorvel
