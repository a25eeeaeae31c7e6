/*
 * Reduces a peer key to a conversation key, and groups newest-first entries into conversations by
 * that key. The key is the lowercased host, plus ":port" only when the port differs from
 * defaultPort. conversationsOf keeps a keys vector parallel to its result, so a key's index is its
 * conversation's index. The first entry met for a key gives the conversation its key, name and
 * time; later entries only add to its count. A key that does not parse as one host with an
 * optional port comes back unchanged, so it groups only with identical text.
 */
#include "core/history/HistoryEntry.h"

#include <algorithm>
#include <cctype>

namespace quorvel {
namespace {

constexpr int kHighestPort = 65535;

// A host may hold only these characters; anything else, such as a second ':' left after the port
// is split off, makes the key count as written.
bool hostCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_'; }

bool blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string conversationKey(std::string_view peerKey, int defaultPort) {
    std::string_view address = peerKey;
    // A destination may carry its blanks and the ";" that ends an address.
    while (!address.empty() && (blank(address.front())))
        address.remove_prefix(1);
    while (!address.empty() && (blank(address.back()) || address.back() == ';'))
        address.remove_suffix(1);
    if (address.find(';') != std::string_view::npos)
        return std::string(peerKey);  // several addresses
    const std::size_t slash = address.rfind('/');
    std::string_view host = slash == std::string_view::npos ? address : address.substr(slash + 1);
    int port = defaultPort;
    if (const std::size_t colon = host.rfind(':'); colon != std::string_view::npos) {
        const std::string_view digits = host.substr(colon + 1);
        host = host.substr(0, colon);
        long value = 0;
        for (char c : digits) {
            // The check runs before each multiply, so value stops by 655359 and never overflows.
            if (!std::isdigit(static_cast<unsigned char>(c)) || value > kHighestPort)
                return std::string(peerKey);
            value = value * 10 + (c - '0');
        }
        // An empty port ("host:") leaves value 0 and is refused here, as is port 0.
        if (value < 1 || value > kHighestPort)
            return std::string(peerKey);
        port = static_cast<int>(value);
    }
    if (host.empty() || !std::ranges::all_of(host, hostCharacter))
        return std::string(peerKey);
    std::string key;
    // Room for ':' and up to five port digits.
    key.reserve(host.size() + 6);
    for (char c : host)
        key.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    if (port != defaultPort)
        key += ':' + std::to_string(port);
    return key;
}

std::vector<HistoryConversation> conversationsOf(const std::vector<HistoryEntry>& newestFirst, int defaultPort) {
    std::vector<HistoryConversation> conversations;
    std::vector<std::string> keys;
    for (const HistoryEntry& entry : newestFirst) {
        std::string key = conversationKey(entry.peerKey, defaultPort);
        const auto known = std::ranges::find(keys, key);
        if (known != keys.end()) {
            ++conversations[static_cast<std::size_t>(known - keys.begin())].count;
        } else {
            keys.push_back(std::move(key));
            // The input is newest first, so this first entry of a key is its newest.
            conversations.push_back({entry.peerKey, entry.peerName, 1, entry.timeMs});
        }
    }
    return conversations;
}

}  // namespace quorvel
