// The main view's store files: with "StoreAndLoad" on, every accepted message is also
// written to a file of its own (by the arrival desk, before it is acknowledged), and the
// files are read back into the list at start-up.
#include <QPlainTextEdit>
#include <QStringList>

#include "core/messages/LongLines.h"
#include "core/messages/QuoteMessage.h"
#include "core/messages/StoreFiles.h"
#include "core/platform/Paths.h"
#include "core/settings/ProfileValues.h"
#include "gui/view/BoxText.h"
#include "gui/view/DestinationCombo.h"
#include "gui/view/MainView.h"

// Loaded oldest first; the newest is shown, or the oldest with "DontAutoLast". Files beyond
// what the list holds stay on disk, unread, and the user is told.
void CZx20View::LoadStoredMessages() {
    quorvel::MessageStore store(quorvel::messagesFolderPath());
    store.removeLeftovers();
    if (!m_bStoreAndLoad) {
        return;
    }
    quorvel::MessageStore::Loaded loaded = store.load(std::size_t(quorvel::MessageList::kSlots - m_desk->count()));
    m_desk->restore(std::move(loaded.messages));
    QStringList left;
    if (loaded.beyondCapacity > 0) {
        left << QStringLiteral("%1 more stored messages were left in the messages folder: the list holds %2.")
                    .arg(loaded.beyondCapacity)
                    .arg(quorvel::MessageList::kSlots);
    }
    if (loaded.unreadable > 0) {
        left << QStringLiteral("%1 stored messages could not be read and were left in the messages folder.")
                    .arg(loaded.unreadable);
    }
    if (!left.isEmpty()) {
        emit startupNotice(left.join(QLatin1Char(' ')));
    }
    const int count = m_desk->count();
    if (count == 0) {
        return;
    }
    const int current = quorvel::settings::DontAutoLast.read(m_profile) != 0 ? 1 : count;
    const quorvel::StoredMessage shown = m_desk->message(current);
    m_destinationCombo->setEditText(quorvel::toText(shown.sender));
    setComposeText(quorvel::toBoxText(quorvel::QuoteMessage(quorvel::breakLongLines(shown.text))));
    m_compose.filled();
    showMessage(current);
    UpdateCountDisplay();
}
