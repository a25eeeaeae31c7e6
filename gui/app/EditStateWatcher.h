#pragma once
// Tells when what the edit commands (Undo, Cut, Copy, Paste, Select All) act on may have
// changed: the focus moved, the focused text field's text, selection or undo history
// changed, or the clipboard's content did. The edit commands act on the focused text field
// (a line edit, an editable combo box's line, a plain text box), wherever it is.
#include <QList>
#include <QMetaObject>
#include <QObject>

class QWidget;

namespace quorvel {

class EditStateWatcher : public QObject {
    Q_OBJECT
public:
    explicit EditStateWatcher(QObject* parent = nullptr);

signals:
    void changed();

private:
    void follow(QWidget* focus);

    QList<QMetaObject::Connection> m_followed;  // to the focused text field
};

}  // namespace quorvel
