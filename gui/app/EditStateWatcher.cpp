/*
 * Emits changed() when keyboard focus moves, when the clipboard's data changes, or when the
 * focused line or plain-text field changes its text or selection (and, for plain text, its undo
 * availability). On each focus change it drops the connections to the field it followed and
 * connects to the new one.
 */
#include "gui/app/EditStateWatcher.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "gui/view/EditCommands.h"

namespace quorvel {

EditStateWatcher::EditStateWatcher(QObject* parent) : QObject(parent) {
    // Re-linking runs before the emit, so a slot reading edit state already sees the newly focused
    // field followed.
    connect(qApp, &QApplication::focusChanged, this, [this] {
        followFocusedEdit();
        emit changed();
    });
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &EditStateWatcher::changed);
    // Follows whatever field already has focus at construction.
    followFocusedEdit();
}

void EditStateWatcher::followFocusedEdit() {
    for (const QMetaObject::Connection& connection : std::as_const(m_followed))
        disconnect(connection);
    m_followed.clear();
    QWidget* edit = EditCommands::focusedEdit();
    if (auto* line = qobject_cast<QLineEdit*>(edit)) {
        // The undo history of a line changes with its text.
        m_followed << connect(line, &QLineEdit::textChanged, this, &EditStateWatcher::changed)
                   << connect(line, &QLineEdit::selectionChanged, this, &EditStateWatcher::changed);
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(edit)) {
        m_followed << connect(text, &QPlainTextEdit::textChanged, this, &EditStateWatcher::changed)
                   << connect(text, &QPlainTextEdit::selectionChanged, this, &EditStateWatcher::changed)
                   << connect(text, &QPlainTextEdit::undoAvailable, this, &EditStateWatcher::changed);
    }
}

}  // namespace quorvel
