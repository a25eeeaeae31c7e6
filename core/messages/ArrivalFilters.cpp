#include "core/messages/ArrivalFilters.h"
#include "core/platform/TextCase.h"

#include <algorithm>
#include <cstring>

namespace quorvel {

std::string unwantedWordReason(std::string_view word) {
    return "Message with string \"" + std::string(word) + "\"\r\n";
}

SenderIndex::SenderIndex(const DestinationSnapshot& book) {
    std::string known;
    for (const DestinationEntry& entry : book.entries()) {
        if (entry.value >= DestinationEntry::kFirstGroupValue) {
            const auto index = static_cast<std::size_t>(entry.value - DestinationEntry::kFirstGroupValue);
            if (index < book.groupMembers().size())
                known.append(toUpperText(book.groupMembers()[index])).push_back('\0');
        } else if (entry.value != DestinationEntry::kAllUsersValue) {
            // "< All users >" names no one the user entries do not.
            known.append(toUpperText(entry.text)).push_back('\0');
        }
    }
    m_known.build(std::move(known));
    m_inactive.build(toUpperText(book.disabledSenders()));
}

bool SenderIndex::isKnown(std::string_view senderName) const {
    return !senderName.empty() && m_known.holds(toUpperText(senderName));
}

bool SenderIndex::isInactive(std::string_view senderName) const {
    return !senderName.empty() && m_inactive.holds(toUpperText(senderName));
}

// A name without delimiters occurs followed by "/" exactly when it is a tail of one of the
// runs, that is, when the reversed name begins one of the reversed runs.
void SenderIndex::SlashIndex::build(std::string text) {
    m_text = std::move(text);
    m_reversedRuns.clear();
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < m_text.size(); ++i) {
        const char c = m_text[i];
        if (c == '/')
            m_reversedRuns.emplace_back(m_text.rbegin() + std::ptrdiff_t(m_text.size() - i),
                                        m_text.rbegin() + std::ptrdiff_t(m_text.size() - runStart));
        if (c == '/' || c == ';' || c == '\0')
            runStart = i + 1;
    }
    std::sort(m_reversedRuns.begin(), m_reversedRuns.end());
    m_reversedRuns.erase(std::unique(m_reversedRuns.begin(), m_reversedRuns.end()), m_reversedRuns.end());
}

bool SenderIndex::SlashIndex::holds(std::string_view upperName) const {
    if (upperName.find_first_of(std::string_view(";/\0", 3)) == std::string_view::npos) {
        const std::string reversed(upperName.rbegin(), upperName.rend());
        const auto run = std::lower_bound(m_reversedRuns.begin(), m_reversedRuns.end(), reversed);
        return run != m_reversedRuns.end() && run->starts_with(reversed);
    }
    const std::string key = std::string(upperName) + "/";
    return ::memmem(m_text.data(), m_text.size(), key.data(), key.size()) != nullptr;
}

std::optional<std::string> standardRecordFilter(const Arrival& arrival) {
    if (arrival.decoded.standard)
        return std::nullopt;
    return std::string(kNonStandardReason);
}

std::optional<std::string> knownSenderFilter(const Arrival& arrival, const SenderIndex& senders) {
    if (senders.isKnown(arrival.decoded.senderName))
        return std::nullopt;
    return std::string(kUnknownSenderReason);
}

std::optional<std::string> inactiveSenderFilter(const Arrival& arrival, const SenderIndex& senders) {
    if (!senders.isInactive(arrival.decoded.senderName))
        return std::nullopt;
    return std::string(kInactiveSenderReason);
}

std::optional<std::string> unwantedWordFilter(const Arrival& arrival, WordListFile& wordList) {
    if (const std::optional<std::string> word = wordList.findIn(arrival.decoded.body))
        return unwantedWordReason(*word);
    return std::nullopt;
}

std::optional<std::string> duplicateFilter(const Arrival& arrival, const MessageList& list) {
    if (list.count() == 0)
        return std::nullopt;
    const StoredMessage& latest = list.at(list.count());
    if (latest.sender != senderKey(arrival.decoded.senderName, arrival.message.peerAddress))
        return std::nullopt;
    const std::size_t lineEnd = latest.text.find('\n');
    if (lineEnd == std::string::npos || latest.text.compare(lineEnd + 1, std::string::npos, arrival.decoded.body) != 0)
        return std::nullopt;
    return std::string(kDuplicateReason);
}

}  // namespace quorvel
