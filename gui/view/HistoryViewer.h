#pragma once
// The view's side of "History": opens the one History window (Ctrl+H), keeps it told
// whether messages are recorded, and passes its Reply on to the view.
#include <QObject>
#include <QPointer>

#include "gui/history/HistoryWindow.h"

namespace quorvel {

class HistoryViewer final : public QObject {
    Q_OBJECT

public:
    explicit HistoryViewer(QWidget& view);

    // Shows the window, made at the first call, and brings it forward.
    void open();
    // The settings were read again: whether messages are recorded now; an open window reads
    // the history again (it may have been cleared).
    // port is the user's "TCP Port", which a peer key without a port reaches.
    void settingsChanged(bool keeping, int port);

    // The window while it exists.
    HistoryWindow* window() const { return m_window; }

signals:
    // The user wants to answer destination from the main window.
    void replyRequested(const QString& destination);

private:
    QWidget& m_view;
    QPointer<HistoryWindow> m_window;
    bool m_keeping = true;
    int m_port = kHistoryDefaultPort;
};

}  // namespace quorvel
