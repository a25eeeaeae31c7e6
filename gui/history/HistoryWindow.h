#pragma once
// "History": every message the history holds, by conversation. The conversations are on the
// left, the one with the latest message first, with their counts; the chosen one's messages
// are on the right in time order, the sent ones set apart by their colour and "To". The search
// field on top finds words across every conversation as the user types, newest first.
// "Reply" hands the chosen message's or conversation's destination to the main window.
//
// The window reads through a connection of its own, on a thread of its own (HistoryReader.h),
// so that it never waits for the file, and looks again each second while it is shown,
// reading everything again only when something was added or cleared. One reading is under
// way at a time; of what is asked meanwhile, the latest is read next.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QDialog>
#include <QThread>
#include <QTimer>

#include "core/history/HistoryStore.h"
#include "gui/history/HistoryReader.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTextBrowser;
class QTreeWidget;

namespace quorvel {

class HistoryWindow final : public QDialog {
    Q_OBJECT

public:
    // The most messages of one conversation shown, the latest ones, and of one search.
    static constexpr int kShownMessages = 500;
    static constexpr int kFoundMessages = 200;

    // Reads the history file at path; nothing is created where there is none.
    explicit HistoryWindow(std::string path, QWidget* parent = nullptr);
    ~HistoryWindow() override;

    // Whether messages are being recorded, for the note shown while there are none; told at
    // the next reading.
    void setKeeping(bool keeping);
    // The user's "TCP Port": the port a peer key without one reaches, so that what was
    // received from a host and sent to it are one conversation.
    void setDefaultPort(int port);
    // Reads the history again if it changed since it was last read.
    void refresh();
    // Forgets what was read, so that the next refresh reads everything again (after the
    // file was cleared or removed behind the window's back).
    void reload();

signals:
    // The user wants to answer destination: a sender key or what a message was sent to.
    void replyRequested(const QString& destination);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Asks the reading thread for query; the latest asked is read once the one under way ends.
    void ask(HistoryQuery query);
    void send(const HistoryQuery& query);
    void received(const HistoryReading& reading);
    void showReading(const HistoryReading& reading);
    void showNothing(const std::string& status);
    void listConversations(const std::vector<HistoryConversation>& found, const std::string& chosen);
    void showChosenConversation();
    void search();
    void showEntries(const std::vector<HistoryEntry>& entries);
    void setStatus(const std::string& text);
    void reply();
    void updateReply();
    // The chosen conversation's key; empty when none is chosen.
    std::string chosenPeer() const;

    std::string m_path;
    std::unique_ptr<HistoryReader> m_reader;  // used on m_thread only
    QThread m_thread;
    std::unique_ptr<QObject> m_readerContext;  // lives on m_thread: what runs there runs in its name
    bool m_reading = false;                    // a query is under way
    std::optional<HistoryQuery> m_next;        // the latest query asked meanwhile
    bool m_reopen = false;                     // the next query looks at the file again
    std::int64_t m_readId = -1;                // the newest id when last read; -1 before the first reading
    std::vector<HistoryEntry> m_found;         // the last search's matches, newest first
    bool m_keeping = true;
    int m_defaultPort = kHistoryDefaultPort;

    QLineEdit* m_search = nullptr;
    QTreeWidget* m_conversations = nullptr;
    QTextBrowser* m_messages = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_reply = nullptr;
    QTimer m_searchDelay;
    QTimer m_watch;
};

}  // namespace quorvel
