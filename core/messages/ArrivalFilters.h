#pragma once
// The tests an arriving message passes before it is taken, in the order they run: a
// standard record, a sender the address book knows (when asked for), a sender that is not
// deactivated, no unwanted word, and no repeat of the latest message. Each names the
// reason it rejects the arrival (the first line of its log entry), or nothing when it
// passes.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/addressbook/DestinationSnapshot.h"
#include "core/messages/MessageList.h"
#include "core/messages/WordFilter.h"
#include "core/net/WireFormat.h"
#include "core/platform/UiPort.h"

namespace quorvel {

inline constexpr const char* kNonStandardReason = "Non Standard Message.\r\n";
inline constexpr const char* kUnknownSenderReason = "Message From non-Address Book User.\r\n";
inline constexpr const char* kInactiveSenderReason = "Message From non-Activated User.\r\n";
inline constexpr const char* kDuplicateReason = "Duplicated Message\r\n";
// The reason for an unwanted word: "Message with string \"WORD\"\r\n".
std::string unwantedWordReason(std::string_view word);

// One arrival as the tests see it.
struct Arrival {
    const IncomingMessage& message;  // the record as received, with its peer
    const wire::Decoded& decoded;
    const std::string& dateText;   // the arrival's long date, ", " and time
    const std::string& senderKey;  // senderKey() of its sender name and peer
    bool remote;                   // it came from another machine
};

// The address book as the sender tests search it: the user names of its entries,
// upper-cased and sorted once per reading of the book rather than for every arrival.
class SenderIndex {
public:
    SenderIndex() = default;  // an empty address book
    explicit SenderIndex(const DestinationSnapshot& book);

    // Whether some destination entry names the sender: a user entry's "name/host", or an
    // address of a group's member list, whose name (the part before the "/") is the sender
    // name, compared whole and without regard to case. A sender BOB is not known through a
    // user JIMBOB, nor OB through BOB. An empty name is never known.
    bool isKnown(std::string_view senderName) const;
    // Whether the disabled senders (inactive users, members of inactive groups such as
    // "Junk Senders") hold the sender name, compared in the same way.
    bool isInactive(std::string_view senderName) const;

private:
    // Upper-cased names, sorted and without repeats, searched by halves.
    class NameSet {
    public:
        // Adds the name of every "name/host" address of a ";"-separated list.
        void addAddresses(std::string_view list);
        void finish();
        bool holds(std::string_view upperName) const;
        bool empty() const { return m_names.empty(); }

    private:
        std::vector<std::string> m_names;
    };

    NameSet m_known;     // the user entries and active groups' members
    NameSet m_inactive;  // the disabled senders
};

std::optional<std::string> standardRecordFilter(const Arrival& arrival);
std::optional<std::string> knownSenderFilter(const Arrival& arrival, const SenderIndex& senders);
// Passes a message without a sender name.
std::optional<std::string> inactiveSenderFilter(const Arrival& arrival, const SenderIndex& senders);
// A word list that cannot be read rejects nothing.
std::optional<std::string> unwantedWordFilter(const Arrival& arrival, WordListFile& wordList);
// A repeat: the message in the highest filled slot has the same sender key, byte for byte,
// and the same text after its date line. Whatever is on display plays no part.
std::optional<std::string> duplicateFilter(const Arrival& arrival, const MessageList& list);

}  // namespace quorvel
