#include "gui/view/HistoryViewer.h"

#include "core/history/HistoryStore.h"

namespace quorvel {

HistoryViewer::HistoryViewer(QWidget& view) : QObject(&view), m_view(view) {}

void HistoryViewer::open() {
    if (!m_window) {
        // A window of its own beside the main window, which it neither blocks nor covers.
        m_window = new HistoryWindow(HistoryStore::defaultPath(), m_view.window());
        // A window, not a dialog: window managers keep a dialog above the window it belongs
        // to, which would then stay hidden behind it after Reply.
        m_window->setWindowFlags(Qt::Window);
        m_window->setKeeping(m_keeping);
        m_window->setDefaultPort(m_port);
        connect(m_window, &HistoryWindow::replyRequested, this, &HistoryViewer::replyRequested);
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void HistoryViewer::settingsChanged(bool keeping, int port) {
    m_keeping = keeping;
    m_port = port;
    if (!m_window)
        return;
    m_window->setKeeping(keeping);
    m_window->setDefaultPort(port);
    if (m_window->isVisible())
        m_window->reload();
}

}  // namespace quorvel
