#pragma once
// The view's side of "History": opens the one History window (Ctrl+H), keeps it told
// whether messages are recorded, and takes its Reply: the destination goes into the
// destination box, the compose box gets the focus and the main window comes forward.
#include <QObject>
#include <QPointer>

#include "gui/history/HistoryWindow.h"

namespace quorvel {

struct ViewControls;

class HistoryViewer final : public QObject {
    Q_OBJECT

public:
    HistoryViewer(QWidget& view, const ViewControls& controls);

    // Shows the window, made at the first call, and brings it forward.
    void open();
    // The settings were read again: whether messages are recorded now; an open window reads
    // the history again (it may have been cleared).
    void settingsChanged(bool keeping);

    // The window while it exists.
    HistoryWindow* window() const { return m_window; }

signals:
    // Reply put a destination into the destination box: bring the main window forward.
    void replyStarted();

private:
    void reply(const QString& destination);

    QWidget& m_view;
    const ViewControls& m_controls;
    QPointer<HistoryWindow> m_window;
    bool m_keeping = true;
};

}  // namespace quorvel
