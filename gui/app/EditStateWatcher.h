#pragma once
// Tells when what the edit commands (Undo, Cut, Copy, Paste, Select All) act on may have
// changed: the focus moved, the focused edit field's text, selection or undo history
// changed, or the clipboard's content did. Which field the commands act on is
// EditCommands::focusedEdit()'s to say.
#include <QList>
#include <QMetaObject>
#include <QObject>

namespace quorvel {

class EditStateWatcher : public QObject {
    Q_OBJECT
public:
    explicit EditStateWatcher(QObject* parent = nullptr);

signals:
    void changed();

private:
    void followFocusedEdit();

    QList<QMetaObject::Connection> m_followed;  // to the focused edit field
};

}  // namespace quorvel
