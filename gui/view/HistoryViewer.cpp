#include "gui/view/HistoryViewer.h"

#include "core/history/HistoryStore.h"

namespace quorvel {

HistoryViewer::HistoryViewer(QWidget& view) : QObject(&view), m_view(view) {}

void HistoryViewer::open() {
    if (!m_window) {
        // A window of its own beside the main window, which it neither blocks nor covers.
        m_window = new HistoryWindow(HistoryStore::defaultPath(), m_view.window());
        m_window->setKeeping(m_keeping);
        connect(m_window, &HistoryWindow::replyRequested, this, &HistoryViewer::replyRequested);
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void HistoryViewer::settingsChanged(bool keeping) {
    m_keeping = keeping;
    if (!m_window)
        return;
    m_window->setKeeping(keeping);
    if (m_window->isVisible())
        m_window->reload();
}

}  // namespace quorvel
