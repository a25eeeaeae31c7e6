/*
 * Lists each received message as one line in a list widget and emits firstUpdateDone the first
 * time that list is shown. The event filter installed in the constructor watches the list for that
 * show.
 */
#include "app/PlaceholderView.h"

#include "net/WireFormat.h"
#include "platform/QtUiPort.h"

#include <QEvent>
#include <QListWidget>

namespace quorvel {

PlaceholderView::PlaceholderView(QObject* parent) : FrameView(parent), m_list(new QListWidget) {
    m_list->setObjectName(QStringLiteral("receivedList"));
    m_list->installEventFilter(this);
}

PlaceholderView::~PlaceholderView() {
    // The frame owns the widget once it is its central widget.
    if (!m_list->parent())
        delete m_list;
}

QWidget* PlaceholderView::widget() { return m_list; }

void PlaceholderView::receiveMessage(const IncomingMessage& message, bool remote) {
    const wire::Decoded decoded = wire::decode(message.text);
    QString line = QtUiPort::toText(decoded.senderName) + QLatin1Char('/') + QtUiPort::toText(message.peerAddress);
    if (remote)
        line += QStringLiteral(" (remote)");
    // Line breaks become spaces so each message stays one row, as in "sender/address (remote):
    // text".
    line += QStringLiteral(": ") + QtUiPort::toText(decoded.body).replace(QLatin1String("\r\n"), QLatin1String(" "));
    m_list->addItem(line);
    m_list->scrollToBottom();
}

bool PlaceholderView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list && event->type() == QEvent::Show && !m_shown) {
        // m_shown lets the signal fire only once, however often the list is shown again.
        m_shown = true;
        emit firstUpdateDone();
    }
    return FrameView::eventFilter(watched, event);
}

}  // namespace quorvel
