#include "core/messages/ArrivalFilters.h"
#include "core/platform/AsciiCase.h"

#include "core/messages/WordFilter.h"

namespace quorvel {
namespace {

std::string senderSearchKey(std::string_view senderName) { return toUpperAscii(senderName) + "/"; }

bool holds(std::string_view list, std::string_view key) { return toUpperAscii(list).find(key) != std::string::npos; }

}  // namespace

std::string unwantedWordReason(std::string_view word) {
    return "Message with string \"" + std::string(word) + "\"\r\n";
}

bool isKnownSender(std::string_view senderName, const DestinationSnapshot& book) {
    if (senderName.empty())
        return false;
    const std::string key = senderSearchKey(senderName);
    for (const DestinationEntry& entry : book.entries()) {
        if (entry.value >= DestinationEntry::kFirstGroupValue) {
            const auto index = static_cast<std::size_t>(entry.value - DestinationEntry::kFirstGroupValue);
            if (index < book.groupMembers().size() && holds(book.groupMembers()[index], key))
                return true;
        } else if (entry.value != DestinationEntry::kAllUsersValue && holds(entry.text, key)) {
            // "< All users >" names no one the user entries do not.
            return true;
        }
    }
    return false;
}

bool isInactiveSender(std::string_view senderName, const DestinationSnapshot& book) {
    return !senderName.empty() && holds(book.disabledSenders(), senderSearchKey(senderName));
}

std::optional<std::string> standardRecordFilter(const Arrival& arrival) {
    if (arrival.decoded.standard)
        return std::nullopt;
    return std::string(kNonStandardReason);
}

std::optional<std::string> knownSenderFilter(const Arrival& arrival, const DestinationSnapshot& book) {
    if (isKnownSender(arrival.decoded.senderName, book))
        return std::nullopt;
    return std::string(kUnknownSenderReason);
}

std::optional<std::string> inactiveSenderFilter(const Arrival& arrival, const DestinationSnapshot& book) {
    if (!isInactiveSender(arrival.decoded.senderName, book))
        return std::nullopt;
    return std::string(kInactiveSenderReason);
}

std::optional<std::string> unwantedWordFilter(const Arrival& arrival, const std::string& wordListPath) {
    if (wordListPath.empty())
        return std::nullopt;
    if (const std::optional<std::string> word = findUnwantedWordInFile(wordListPath, arrival.decoded.body))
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
