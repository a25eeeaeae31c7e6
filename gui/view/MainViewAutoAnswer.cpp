// The main view's auto-answer mode: while it is on, the compose box holds the answer text,
// Send is off, and the arrival desk answers every message from another machine with that
// text as it stands. The text is kept in "AutoFile.qrk" between uses.
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTextCursor>

#include "core/messages/AutoReply.h"
#include "core/destination/CopyFiles.h"
#include "core/messages/LongLines.h"
#include "core/messages/QuoteMessage.h"
#include "core/platform/Paths.h"
#include "gui/view/BoxText.h"
#include "gui/view/DestinationCombo.h"
#include "gui/view/MainView.h"
#include "gui/widgets/CQCoolButton.h"

namespace {

std::string autoAnswerFilePath() { return quorvel::dataFolderPath() + quorvel::kAutoAnswerFileName; }

}  // namespace

void CZx20View::ToggleAutoAnswer() {
    if (!m_bAutoAnswer) {
        m_sendButton->setEnabled(false);
        // Before the mode has ever been left there is no file: the box's text is the answer.
        if (const std::optional<std::string> answer = quorvel::readCopyFile(autoAnswerFilePath())) {
            const QString answerText = quorvel::toBoxText(*answer);
            if (m_compose.replaceable()) {
                setComposeText(answerText);
            } else {
                // The user's words stay; the answer follows them, selected.
                const QString draft = m_composeEdit->toPlainText();
                setComposeText(draft + QLatin1Char('\n') + answerText);
                m_composeEdit->setFocus();
                QTextCursor cursor = m_composeEdit->textCursor();
                cursor.setPosition(int(draft.size()) + 1);
                cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
                m_composeEdit->setTextCursor(cursor);
                m_composeEdit->ensureCursorVisible();
            }
        }
        emit statusMessage(QStringLiteral("AutoAnswer mode."));
        m_bAutoAnswer = true;
        m_compose.filled();
        m_desk->setAutoAnswer(quorvel::toMessageText(m_composeEdit->toPlainText()));
    } else {
        m_sendButton->setEnabled(true);
        m_desk->setAutoAnswer(std::nullopt);
        // A file that cannot be written loses the answer for the next use, nothing else.
        quorvel::writeCopyFile(autoAnswerFilePath(), quorvel::toMessageText(m_composeEdit->toPlainText()));
        m_composeEdit->setFocus();
        if (m_desk->current() > 0) {
            const quorvel::StoredMessage& current = m_desk->message(m_desk->current());
            setComposeText(quorvel::toBoxText(quorvel::QuoteMessage(quorvel::breakLongLines(current.text))));
            m_destinationCombo->setEditText(quorvel::toText(current.sender));
        }
        focusComposeSelectAll();
        emit statusMessage(QStringLiteral("Ready."));
        m_bAutoAnswer = false;
        m_compose.filled();
    }
    m_autoAnswerCheck->setChecked(m_bAutoAnswer);
}
