#include "gui/history/HistoryWindow.h"

#include <algorithm>
#include <utility>

#include <QDateTime>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/history/HistoryStore.h"
#include "core/history/HistoryTexts.h"
#include "gui/desktop/TextConversion.h"

namespace quorvel {
namespace {

constexpr int kPeerRole = Qt::UserRole;
// How long typing may pause before the words are looked up: a search takes milliseconds,
// so this only spares the file a search for every key of a word typed quickly.
constexpr int kSearchDelayMs = 60;
constexpr int kWatchMs = 1000;
// How long one opening on the reading thread waits for another program's lock; it is tried
// again at the next look.
constexpr int kOpeningLockWaitMs = 250;

QString localTime(std::int64_t timeMs) {
    return QLocale().toString(QDateTime::fromMSecsSinceEpoch(timeMs).toLocalTime(), QLocale::ShortFormat);
}

// In the list, where room is short: the time alone for today, else the date alone.
QString shortTime(std::int64_t timeMs) {
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(timeMs).toLocalTime();
    if (when.date() == QDate::currentDate())
        return QLocale().toString(when.time(), QLocale::ShortFormat);
    return QLocale().toString(when.date(), QLocale::ShortFormat);
}

// A tool tip that shows text as written: Qt takes one that looks like markup as rich text
// (where "<img src=...>" would load a file), so such a text is made rich text of its own.
QString plainToolTip(const QString& text) {
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

QString peerOf(const QTreeWidgetItem* item) { return item ? item->data(0, kPeerRole).toString() : QString(); }

// The store's bytes of a peer key kept in an item, exactly as read.
QString keyText(const std::string& key) { return QString::fromLatin1(key.data(), qsizetype(key.size())); }
std::string keyBytes(const QString& text) { return text.toLatin1().toStdString(); }

}  // namespace

HistoryWindow::HistoryWindow(std::string path, QWidget* parent) : QDialog(parent), m_path(std::move(path)) {
    setObjectName(QStringLiteral("historyWindow"));
    setWindowTitle(tr("History"));
    setSizeGripEnabled(true);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("historySearch"));
    m_search->setPlaceholderText(tr("Search all messages"));
    m_search->setClearButtonEnabled(true);

    m_conversations = new QTreeWidget(this);
    m_conversations->setObjectName(QStringLiteral("historyConversations"));
    m_conversations->setHeaderLabels({tr("Conversation"), tr("Messages"), tr("Last")});
    m_conversations->setRootIsDecorated(false);
    m_conversations->setUniformRowHeights(true);
    m_conversations->setAllColumnsShowFocus(true);
    m_conversations->header()->setStretchLastSection(false);
    m_conversations->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_conversations->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_conversations->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);

    m_messages = new QTextBrowser(this);
    m_messages->setObjectName(QStringLiteral("historyMessages"));
    m_messages->setOpenLinks(false);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(m_conversations);
    split->addWidget(m_messages);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    split->setSizes({300, 450});
    split->setChildrenCollapsible(false);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("historyStatus"));
    // Peers' names and the typed words are shown as written, never read as markup.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* buttons = new QDialogButtonBox(this);
    m_reply = buttons->addButton(tr("&Reply"), QDialogButtonBox::ActionRole);
    m_reply->setObjectName(QStringLiteral("historyReply"));
    m_reply->setAutoDefault(false);
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    close->setAutoDefault(false);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_status, 1);
    bottom->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_search);
    layout->addWidget(split, 1);
    layout->addLayout(bottom);
    resize(760, 480);

    m_searchDelay.setSingleShot(true);
    m_searchDelay.setInterval(kSearchDelayMs);
    m_watch.setInterval(kWatchMs);
    connect(m_search, &QLineEdit::textChanged, this, [this] { m_searchDelay.start(); });
    connect(&m_searchDelay, &QTimer::timeout, this, &HistoryWindow::search);
    connect(&m_watch, &QTimer::timeout, this, &HistoryWindow::refresh);
    connect(m_conversations, &QTreeWidget::itemSelectionChanged, this, &HistoryWindow::showChosenConversation);
    connect(m_conversations, &QTreeWidget::itemActivated, this, [this] { reply(); });
    connect(m_reply, &QPushButton::clicked, this, &HistoryWindow::reply);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    updateReply();
}

HistoryWindow::~HistoryWindow() {
    // The reading under way ends within its wait for a lock; what it would tell is dropped.
    m_thread.quit();
    m_thread.wait();
}

void HistoryWindow::setKeeping(bool keeping) { m_keeping = keeping; }

void HistoryWindow::setDefaultPort(int port) { m_defaultPort = port; }

void HistoryWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    refresh();
    m_watch.start();
}

void HistoryWindow::hideEvent(QHideEvent* event) {
    m_watch.stop();
    // Closed (not minimised) and opened again, it lists every conversation rather than the
    // matches of a search long done; everything is read again when shown.
    if (!event->spontaneous()) {
        const QSignalBlocker quiet(m_search);
        m_search->clear();
        m_searchDelay.stop();
        m_readId = -1;
    }
    QDialog::hideEvent(event);
}

void HistoryWindow::reload() {
    m_readId = -1;
    m_reopen = true;
    refresh();
}

void HistoryWindow::refresh() {
    if (m_status->text().isEmpty())
        setStatus("Reading the history...");
    HistoryQuery query;
    query.readId = m_readId;
    query.words = toBytes(m_search->text().trimmed());
    query.peer = chosenPeer();
    ask(std::move(query));
}

void HistoryWindow::ask(HistoryQuery query) {
    query.reopen = std::exchange(m_reopen, false);
    query.shown = kShownMessages;
    query.found = kFoundMessages;
    query.defaultPort = m_defaultPort;
    if (m_reading) {
        // A query waiting and one replacing it may both have to look at the file again.
        query.reopen = query.reopen || (m_next && m_next->reopen);
        m_next = std::move(query);
        return;
    }
    send(query);
}

void HistoryWindow::send(const HistoryQuery& query) {
    m_reading = true;
    if (!m_thread.isRunning()) {
        m_reader = std::make_unique<HistoryReader>(m_path, kOpeningLockWaitMs);
        m_readerContext = std::make_unique<QObject>();
        m_readerContext->moveToThread(&m_thread);
        m_thread.start();
    }
    QMetaObject::invokeMethod(
        m_readerContext.get(),
        [reader = m_reader.get(), query, window = this] {
            HistoryReading reading = reader->read(query);
            QMetaObject::invokeMethod(
                window, [window, reading = std::move(reading)] { window->received(reading); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void HistoryWindow::received(const HistoryReading& reading) {
    m_reading = false;
    if (m_next) {
        send(*m_next);
        m_next.reset();
    }
    showReading(reading);
}

// Shows what was read, unless the user has gone on meanwhile: a reading for other words, or
// of a conversation no longer chosen, is left out (the reading asked since follows).
void HistoryWindow::showReading(const HistoryReading& reading) {
    const QString words = m_search->text().trimmed();
    if (reading.kind == HistoryQuery::Kind::Latest && reading.words != toBytes(words))
        return;
    switch (reading.outcome) {
    case HistoryReading::Outcome::NoFile:
        showNothing(m_keeping ? "No messages have been recorded yet."
                              : "No messages are recorded: \"Keep a history\" is off in Preferences.");
        return;
    case HistoryReading::Outcome::Unchanged:
        return;
    case HistoryReading::Outcome::Failed:
        m_messages->clear();
        setStatus(reading.error);
        return;
    case HistoryReading::Outcome::Read:
        break;
    }
    const bool latest = reading.kind == HistoryQuery::Kind::Latest;
    if (latest)
        m_readId = reading.newestId;
    if (latest && !words.isEmpty()) {
        // The conversations holding matches are listed, the one with the newest match chosen.
        const std::vector<HistoryConversation> holding = conversationsOf(reading.found, m_defaultPort);
        const auto total = std::int64_t(reading.found.size());
        m_found = reading.found;
        listConversations(holding, {});
        showChosenConversation();
        setStatus(historySearchStatus(total, std::int64_t(holding.size()), toBytes(words), total >= kFoundMessages,
                                      reading.note));
        return;
    }
    if (latest) {
        listConversations(reading.conversations, reading.peer);
        if (reading.conversations.empty()) {
            m_messages->clear();
            setStatus("No messages have been recorded yet.");
            return;
        }
    }
    if (reading.peer != chosenPeer())
        return;  // another conversation was chosen meanwhile: its reading follows
    showEntries(reading.entries);
    setStatus(historyConversationStatus(reading.count, std::int64_t(reading.entries.size()), reading.peer));
}

void HistoryWindow::showNothing(const std::string& status) {
    m_readId = -1;
    m_conversations->clear();
    m_messages->clear();
    updateReply();
    setStatus(status);
}

// Fills the list, choosing chosen where it is listed, else the first.
void HistoryWindow::listConversations(const std::vector<HistoryConversation>& found, const std::string& chosen) {
    const QSignalBlocker quiet(m_conversations);
    m_conversations->clear();
    QTreeWidgetItem* toChoose = nullptr;
    for (const HistoryConversation& conversation : found) {
        auto* item = new QTreeWidgetItem(m_conversations);
        item->setText(0, toText(historyShownPeer(conversation.peerKey)));
        item->setToolTip(0, plainToolTip(toText(historyShownPeer(conversation.peerName))));
        item->setText(1, QLocale().toString(qlonglong(conversation.count)));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(2, shortTime(conversation.lastTimeMs));
        item->setToolTip(2, localTime(conversation.lastTimeMs));
        item->setData(0, kPeerRole, keyText(conversation.peerKey));
        item->setData(1, kPeerRole, qlonglong(conversation.count));
        if (!toChoose || conversation.peerKey == chosen)
            toChoose = item;
    }
    if (toChoose)
        m_conversations->setCurrentItem(toChoose);
    updateReply();
}

void HistoryWindow::showChosenConversation() {
    updateReply();
    const QTreeWidgetItem* item = m_conversations->currentItem();
    if (!item) {
        m_messages->clear();
        return;
    }
    const std::string peer = keyBytes(peerOf(item));
    if (!m_search->text().trimmed().isEmpty()) {
        // Searching: the chosen conversation's matches among those the search found.
        const std::string key = conversationKey(peer, m_defaultPort);
        std::vector<HistoryEntry> matches;
        for (const HistoryEntry& entry : m_found)
            if (conversationKey(entry.peerKey, m_defaultPort) == key)
                matches.push_back(entry);
        std::reverse(matches.begin(), matches.end());
        showEntries(matches);
        return;
    }
    HistoryQuery query;
    query.kind = HistoryQuery::Kind::Conversation;
    query.peer = peer;
    query.count = item->data(1, kPeerRole).toLongLong();
    ask(std::move(query));
}

// Looks the words up across every conversation (or, with none, lists them all again).
void HistoryWindow::search() {
    m_searchDelay.stop();
    m_readId = -1;
    refresh();
}

// The entries as blocks: a heading (time, whom with, a send's result) over the text; sent
// ones on a tinted ground, so the two directions are told apart at a glance.
void HistoryWindow::showEntries(const std::vector<HistoryEntry>& entries) {
    const QColor sentGround = palette().color(QPalette::Highlight).lighter(185);
    const QColor muted = palette().color(QPalette::PlaceholderText);
    QString html = QStringLiteral("<html><body>");
    for (const HistoryEntry& entry : entries) {
        const bool sent = entry.direction == HistoryDirection::Sent;
        QString heading = localTime(entry.timeMs).toHtmlEscaped() + QStringLiteral(" &nbsp; ");
        heading += toText(historyPeerText(entry)).toHtmlEscaped();
        const std::string result = historyResultText(entry);
        html += QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"6\"><tr><td") +
                (sent ? QStringLiteral(" bgcolor=\"%1\"").arg(sentGround.name()) : QString()) + QStringLiteral(">") +
                QStringLiteral("<p style=\"margin:0\"><span style=\"color:%1\">%2</span>").arg(muted.name(), heading);
        if (!result.empty())
            html += QStringLiteral("<br><b>%1</b>").arg(toText(result).toHtmlEscaped());
        html += QStringLiteral("</p><p style=\"margin:0; white-space:pre-wrap\">%1</p></td></tr></table>")
                    .arg(toText(historyShownText(entry.text)).toHtmlEscaped());
    }
    html += QStringLiteral("</body></html>");
    m_messages->setHtml(html);
    // The latest message is where a conversation goes on: show the end.
    m_messages->verticalScrollBar()->setValue(m_messages->verticalScrollBar()->maximum());
}

void HistoryWindow::setStatus(const std::string& text) { m_status->setText(toText(text)); }

std::string HistoryWindow::chosenPeer() const { return keyBytes(peerOf(m_conversations->currentItem())); }

void HistoryWindow::updateReply() { m_reply->setEnabled(m_conversations->currentItem() != nullptr); }

void HistoryWindow::reply() {
    const std::string peer = chosenPeer();
    if (!peer.empty())
        emit replyRequested(toText(historyShownPeer(peer)));
}

}  // namespace quorvel
