/*
 * Implements the arrival tests and the sender index they search. SenderIndex is built once per
 * address book snapshot into two sorted, repeat-free sets of upper-cased names, which isKnown and
 * isInactive search by halves. Each filter returns nothing to pass or its reason text to reject.
 */
#include "core/messages/ArrivalFilters.h"

#include <algorithm>
#include <functional>

#include "core/platform/TextCase.h"

namespace quorvel {

std::string unwantedWordReason(std::string_view word) {
    return "Message with string \"" + std::string(word) + "\"\r\n";
}

SenderIndex::SenderIndex(const DestinationSnapshot& book) {
    for (const DestinationEntry& entry : book.entries()) {
        // Entries at or above the first group value index the group member lists; an index past
        // the lists' end adds no one.
        if (entry.value >= DestinationEntry::kFirstGroupValue) {
            const auto index = static_cast<std::size_t>(entry.value - DestinationEntry::kFirstGroupValue);
            if (index < book.groupMembers().size())
                m_known.addAddresses(book.groupMembers()[index]);
        } else if (entry.value != DestinationEntry::kAllUsersValue) {
            // "< All users >" names no one the user entries do not.
            m_known.addAddresses(entry.text);
        }
    }
    // finish must follow the additions, since holds relies on the sorted, repeat-free order.
    m_known.finish();
    m_inactive.addAddresses(book.disabledSenders());
    m_inactive.finish();
}

bool SenderIndex::isKnown(std::string_view senderName) const {
    // The name is upper-cased because the stored names were, so the comparison ignores case.
    return !senderName.empty() && !m_known.empty() && m_known.holds(toUpperText(senderName));
}

bool SenderIndex::isInactive(std::string_view senderName) const {
    return !senderName.empty() && !m_inactive.empty() && m_inactive.holds(toUpperText(senderName));
}

// The address book keeps "/" and ";" out of user names and hosts, so the name of an address
// is all before its first "/". A piece without "/" (the empty one that closes an inactive
// group's members) names no one.
void SenderIndex::NameSet::addAddresses(std::string_view list) {
    // Example: "bob/h1;;x;/h;ann/h2" adds BOB and ANN; the empty piece, "x" and "/h" add nothing.
    // With no ";" left, end is the list size and the last remove_prefix empties the list.
    while (!list.empty()) {
        const std::size_t end = std::min(list.find(';'), list.size());
        const std::string_view address = list.substr(0, end);
        const std::size_t slash = address.find('/');
        if (slash != std::string_view::npos && slash > 0)
            m_names.push_back(toUpperText(address.substr(0, slash)));
        list.remove_prefix(std::min(end + 1, list.size()));
    }
}

void SenderIndex::NameSet::finish() {
    std::sort(m_names.begin(), m_names.end());
    m_names.erase(std::unique(m_names.begin(), m_names.end()), m_names.end());
}

bool SenderIndex::NameSet::holds(std::string_view upperName) const {
    // std::less<> compares the string_view with the stored strings without building a string.
    return std::binary_search(m_names.begin(), m_names.end(), upperName, std::less<>());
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
    // Slots count from 1, so at(count()) is the highest filled one.
    const StoredMessage& latest = list.at(list.count());
    if (latest.sender != arrival.senderKey)
        return std::nullopt;
    const std::size_t lineEnd = latest.text.find('\n');
    // Only what follows the held text's first newline (its date line) is compared; a held text
    // without a newline is never a repeat.
    if (lineEnd == std::string::npos || latest.text.compare(lineEnd + 1, std::string::npos, arrival.decoded.body) != 0)
        return std::nullopt;
    return std::string(kDuplicateReason);
}

}  // namespace quorvel
