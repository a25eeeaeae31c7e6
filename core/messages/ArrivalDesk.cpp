#include "core/messages/ArrivalDesk.h"

#include <utility>

#include "core/history/HistoryWriter.h"
#include "core/messages/ArrivalFilters.h"
#include "core/messages/AutoReply.h"
#include "core/net/WireFormat.h"

namespace quorvel {
namespace {

// An automatic reply (every one begins with the opening, the "list full" notice too) is
// never answered automatically: two copies in auto-answer mode would answer each other.
bool isAutomaticReply(const std::string& body) { return body.rfind(kAutoAnswerOpening, 0) == 0; }

}  // namespace

std::string storeFailureText(const std::string& reason) {
    return "A message could not be stored (" + reason + ") and was refused: its sender is told it did not arrive.";
}

std::string storeFailureTip(const std::string& reason) { return "Messages cannot be stored: " + reason; }

ArrivalDesk::ArrivalDesk(UiPort& ui, const Clock& clock, const DateTimeFormatter& formatter,
                         AutomaticReplyLimits replyLimits)
    : m_replies(ui, replyLimits, clock), m_pipeline(m_list, clock, formatter) {}

// ------------------------------------------------------------------------- the listener's side

bool ArrivalDesk::receive(const IncomingMessage& message, bool remote) {
    std::lock_guard serial(m_receiving);
    followSettings();
    std::unique_lock lock(m_mutex);
    // Without a store file to write, the message is judged and taken in one step.
    ArrivalOutcome outcome =
        m_used.storeMessages ? m_pipeline.judge(message, remote) : m_pipeline.take(message, remote);
    switch (outcome.kind) {
    case ArrivalOutcome::Kind::ListFull: {
        const bool answered = m_autoAnswer.has_value();
        m_autoAnswer.reset();
        post([&](ArrivalNews& news) {
            news.listFull = true;
            news.autoAnswerEnded = news.autoAnswerEnded || answered;
            if (!outcome.replyTo.empty())
                news.listFullPeer = outcome.replyTo;
        });
        lock.unlock();
        logRefusal(outcome.logEntry);
        if (!outcome.replyTo.empty())
            reply(outcome.replyTo, outcome.replyTo, kListFullText);
        return false;
    }
    case ArrivalOutcome::Kind::ShareFull:
        // Refused as for a full list, but the list still takes others: nothing changes for the user.
        lock.unlock();
        logRefusal(outcome.logEntry);
        if (!outcome.replyTo.empty())
            reply(outcome.replyTo, outcome.replyTo, kShareFullText);
        return false;
    case ArrivalOutcome::Kind::Rejected:
        lock.unlock();
        logRefusal(outcome.logEntry);
        return true;
    case ArrivalOutcome::Kind::Accepted:
        break;
    }

    IncomingPipeline::Taken taken{outcome.slot, outcome.show};
    if (m_used.storeMessages) {
        // Kept before it is taken: a message that cannot be stored is refused, not shown and lost.
        lock.unlock();
        std::string reason;
        outcome.held.filePath =
            m_store->write(localTimeOfDay(outcome.arrivalMs), outcome.senderName, outcome.held, &reason);
        lock.lock();
        if (outcome.held.filePath.empty()) {
            if (!m_storeFailing)
                post([&](ArrivalNews& news) { news.storeFailure = reason; });
            m_storeFailing = true;
            return false;
        }
        const std::string filePath = outcome.held.filePath;
        taken = m_pipeline.take(std::move(outcome.held));
        if (taken.slot == 0) {
            // Only messages restored at start-up can have filled the list since the judgement.
            lock.unlock();
            MessageStore::remove(filePath);
            return false;
        }
    }
    // The sender key only where it is told on: a reply, the history.
    const bool answering = remote && m_autoAnswer;
    const bool recording = m_used.keepHistory && m_used.history;
    const std::string sender = answering || recording ? m_list.at(taken.slot).sender : std::string();
    const bool recovered = m_used.storeMessages && m_storeFailing;
    m_storeFailing = m_storeFailing && !m_used.storeMessages;
    const std::optional<std::string> answer =
        answering && !isAutomaticReply(outcome.body) ? m_autoAnswer : std::nullopt;
    post([&](ArrivalNews& news) {
        news.taken = true;
        ++news.takenCount;
        news.lastTakenSlot = taken.slot;
        if (taken.show)
            news.showSlot = taken.slot;
        if (recovered)
            news.storeFailure = std::string();
        if (answering)
            news.answeredSender = sender;
    });
    lock.unlock();
    record(outcome, sender);
    if (answer)
        reply(message.peerAddress, sender, *answer);
    return true;
}

void ArrivalDesk::followSettings() {
    {
        std::lock_guard lock(m_mutex);
        if (m_followedVersion == m_settingsVersion)
            return;
        m_followedVersion = m_settingsVersion;
        m_used = m_settings;
    }
    m_filterLog.configure(m_used.saveDead, m_used.deadFileName);
    if (!m_used.storeMessages)
        m_store.reset();
    else if (!m_store || m_store->folder() != MessageStore(m_used.storeFolder).folder())
        m_store.emplace(m_used.storeFolder);
    m_replies.setDelivery(m_used.replyPort, m_used.replyDelayMs);
}

// A log that cannot be written is told once, not for every refusal, until a write succeeds.
void ArrivalDesk::logRefusal(const std::string& entry) {
    if (m_filterLog.append(entry) != FilterLog::Result::Failed)
        return;
    std::lock_guard lock(m_mutex);
    post([this](ArrivalNews& news) { news.logFailure = m_filterLog.path(); });
}

void ArrivalDesk::record(const ArrivalOutcome& outcome, const std::string& sender) {
    if (!m_used.keepHistory || !m_used.history)
        return;
    HistoryEntry entry;
    entry.timeMs = outcome.arrivalMs;
    entry.direction = HistoryDirection::Received;
    entry.peerKey = sender;
    entry.peerName = outcome.senderName;
    entry.text = outcome.body;
    m_used.history->add(std::move(entry));  // a full queue drops it, counted by the writer
}

void ArrivalDesk::reply(const std::string& peer, const std::string& destination, const std::string& answerText) {
    std::string record = autoReplyRecord(m_used.sender, answerText);
    if (record.size() > wire::kMaxRecordBytes)
        return;  // no receiver would take it, and nobody waits for a report of it
    ReplyAddressing addressing;
    {
        std::lock_guard lock(m_mutex);
        addressing = m_replyAddressing;
    }
    m_replies.submit(peer, addressing ? addressing(destination) : destination, std::move(record));
}

// --------------------------------------------------------------------------- the window's side

void ArrivalDesk::configure(ArrivalSettings settings) {
    std::lock_guard lock(m_mutex);
    m_pipeline.setRules(settings.rules);
    m_pipeline.setDontAutoLast(settings.dontAutoLast);
    m_settings = std::move(settings);
    ++m_settingsVersion;
}

void ArrivalDesk::setAddressBook(const DestinationSnapshot& book) {
    SenderIndex index(book);  // built before the lock: the listener does not wait for it
    std::lock_guard lock(m_mutex);
    m_pipeline.setSenderIndex(std::move(index));
}

void ArrivalDesk::setAutoAnswer(std::optional<std::string> answerText) {
    std::lock_guard lock(m_mutex);
    m_autoAnswer = std::move(answerText);
}

void ArrivalDesk::setReplyAddressing(ReplyAddressing addressing) {
    std::lock_guard lock(m_mutex);
    m_replyAddressing = std::move(addressing);
}

void ArrivalDesk::setWake(std::function<void()> wake) {
    std::lock_guard lock(m_mutex);
    m_wake = std::move(wake);
}

ArrivalNews ArrivalDesk::takeNews() {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_news, ArrivalNews{});
}

int ArrivalDesk::count() const {
    std::lock_guard lock(m_mutex);
    return m_list.count();
}

int ArrivalDesk::current() const {
    std::lock_guard lock(m_mutex);
    return m_list.current();
}

StoredMessage ArrivalDesk::message(int k) const {
    std::lock_guard lock(m_mutex);
    return m_list.at(k);
}

bool ArrivalDesk::canGoPrevious() const {
    std::lock_guard lock(m_mutex);
    return m_list.canGoPrevious();
}

bool ArrivalDesk::canGoNext() const {
    std::lock_guard lock(m_mutex);
    return m_list.canGoNext();
}

bool ArrivalDesk::setCurrent(int k) {
    std::lock_guard lock(m_mutex);
    return m_list.setCurrent(k);
}

// A message waiting to be shown moves down with the rest, and is forgotten when it is the
// one removed.
StoredMessage ArrivalDesk::deleteCurrent() {
    std::lock_guard lock(m_mutex);
    const int removed = m_list.current();
    if (m_news.showSlot == removed)
        m_news.showSlot = 0;
    else if (removed > 0 && m_news.showSlot > removed)
        --m_news.showSlot;
    if (m_news.lastTakenSlot == removed)
        m_news.lastTakenSlot = 0;
    else if (removed > 0 && m_news.lastTakenSlot > removed)
        --m_news.lastTakenSlot;
    return m_list.deleteCurrent();
}

std::vector<StoredMessage> ArrivalDesk::clear() {
    std::lock_guard lock(m_mutex);
    m_news.showSlot = 0;
    m_news.taken = false;
    m_news.takenCount = 0;
    m_news.lastTakenSlot = 0;
    return m_list.clear();
}

void ArrivalDesk::restore(std::vector<StoredMessage> messages) {
    std::lock_guard lock(m_mutex);
    for (StoredMessage& message : messages)
        m_list.take(std::move(message));
}

std::time_t ArrivalDesk::lastArrival() const {
    std::lock_guard lock(m_mutex);
    return m_pipeline.lastArrival();
}

}  // namespace quorvel
