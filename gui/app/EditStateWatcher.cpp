#include "app/EditStateWatcher.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace quorvel {

EditStateWatcher::EditStateWatcher(QObject* parent) : QObject(parent) {
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        follow(now);
        emit changed();
    });
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &EditStateWatcher::changed);
    follow(QApplication::focusWidget());
}

void EditStateWatcher::follow(QWidget* focus) {
    for (const QMetaObject::Connection& connection : std::as_const(m_followed))
        disconnect(connection);
    m_followed.clear();
    if (auto* combo = qobject_cast<QComboBox*>(focus); combo && combo->lineEdit())
        focus = combo->lineEdit();
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        // The undo history of a line changes with its text.
        m_followed << connect(line, &QLineEdit::textChanged, this, &EditStateWatcher::changed)
                   << connect(line, &QLineEdit::selectionChanged, this, &EditStateWatcher::changed);
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(focus)) {
        m_followed << connect(text, &QPlainTextEdit::textChanged, this, &EditStateWatcher::changed)
                   << connect(text, &QPlainTextEdit::selectionChanged, this, &EditStateWatcher::changed)
                   << connect(text, &QPlainTextEdit::undoAvailable, this, &EditStateWatcher::changed);
    }
}

}  // namespace quorvel
