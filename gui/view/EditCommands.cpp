/*
 * Carries out Undo, Cut, Copy, Paste and Select All on whichever text field has the focus: a
 * QLineEdit, a QPlainTextEdit, or the line edit inside an editable combo box. isEnabled judges
 * each command against the field's state and the clipboard. run checks it again before acting, so
 * a command that was enabled when the menu opened but no longer applies does nothing.
 */
#include "gui/view/EditCommands.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>

#include "gui/widgets/CommandIds.h"

namespace quorvel {
namespace {

// The helpers get only what focusedEdit returns, so any widget that is not a QLineEdit is treated
// as a QPlainTextEdit.
bool isReadOnly(const QWidget* edit) {
    if (const auto* line = qobject_cast<const QLineEdit*>(edit)) {
        return line->isReadOnly();
    }
    return qobject_cast<const QPlainTextEdit*>(edit)->isReadOnly();
}

bool hasSelection(const QWidget* edit) {
    if (const auto* line = qobject_cast<const QLineEdit*>(edit)) {
        return line->hasSelectedText();
    }
    return qobject_cast<const QPlainTextEdit*>(edit)->textCursor().hasSelection();
}

// A read-only plain text box offers no Undo, even when its document has undo steps.
bool canUndo(const QWidget* edit) {
    if (const auto* line = qobject_cast<const QLineEdit*>(edit)) {
        return line->isUndoAvailable();
    }
    const auto* text = qobject_cast<const QPlainTextEdit*>(edit);
    return !text->isReadOnly() && text->document()->isUndoAvailable();
}

bool isEmptyText(const QWidget* edit) {
    if (const auto* line = qobject_cast<const QLineEdit*>(edit)) {
        return line->text().isEmpty();
    }
    return qobject_cast<const QPlainTextEdit*>(edit)->document()->isEmpty();
}

bool clipboardHasText() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

}  // namespace

QWidget* EditCommands::focusedEdit() {
    QWidget* focus = QApplication::focusWidget();
    // Only an editable combo box has a line edit; for any other combo box the checks below fail
    // and the result is null.
    if (auto* combo = qobject_cast<QComboBox*>(focus); combo && combo->lineEdit()) {
        return combo->lineEdit();
    }
    if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus)) {
        return focus;
    }
    return nullptr;
}

bool EditCommands::isEnabled(int commandId) {
    const QWidget* edit = focusedEdit();
    if (!edit) {
        return false;
    }
    switch (commandId) {
    case command::Undo:
        return canUndo(edit);
    case command::Cut:
        return hasSelection(edit) && !isReadOnly(edit);
    case command::Copy:
        return hasSelection(edit);
    case command::Paste:
        return clipboardHasText() && !isReadOnly(edit);
    case command::SelectAll:
        return !isEmptyText(edit);
    default:
        return false;
    }
}

void EditCommands::run(int commandId) {
    // This check also makes sure that a focused field exists before the casts below.
    if (!isEnabled(commandId)) {
        return;
    }
    QWidget* edit = focusedEdit();
    // Exactly one of line and text is non-null here, so the ternaries below never call through a
    // null pointer.
    auto* line = qobject_cast<QLineEdit*>(edit);
    auto* text = qobject_cast<QPlainTextEdit*>(edit);
    switch (commandId) {
    case command::Undo:
        line ? line->undo() : text->undo();
        break;
    case command::Cut:
        line ? line->cut() : text->cut();
        break;
    case command::Copy:
        line ? line->copy() : text->copy();
        break;
    case command::Paste:
        line ? line->paste() : text->paste();
        break;
    case command::SelectAll:
        if (line) {
            line->selectAll();
        } else {
            text->selectAll();
            // After selecting everything, the plain text box scrolls to keep the cursor at the end
            // of the selection in view.
            text->ensureCursorVisible();
        }
        break;
    default:
        break;
    }
}

}  // namespace quorvel
