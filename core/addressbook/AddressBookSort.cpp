#include "core/addressbook/AddressBookSort.h"

#include <algorithm>
#include <numeric>

namespace quorvel {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Four parts of one to three digits joined by dots, each padded to three digits; empty
// when the text is no such address.
std::string paddedAddress(std::string_view text) {
    if (text.size() < 7 || text.size() > 15)
        return {};
    std::string padded;
    int parts = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t dot = std::min(text.find('.', start), text.size());
        const std::string_view part = text.substr(start, dot - start);
        if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), isDigit) || ++parts > 4)
            return {};
        if (!padded.empty())
            padded += '.';
        padded.append(3 - part.size(), '0');
        padded += part;
        start = dot + 1;
    }
    return parts == 4 ? padded : std::string();
}

}  // namespace

std::string sortKey(std::string_view text) {
    if (std::string padded = paddedAddress(text); !padded.empty())
        return padded;
    std::string key(text);
    for (char& c : key)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return key;
}

std::vector<std::size_t> sortedRows(const std::vector<ListRow>& rows, int column, bool ascending) {
    std::vector<std::string> keys;
    keys.reserve(rows.size());
    for (const ListRow& row : rows)
        keys.push_back(sortKey(column == 1 ? row.host : row.name));
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // std::string compares its bytes as unsigned char, so bytes above 127 sort last.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (rows[a].group != rows[b].group)
            return rows[a].group;
        return ascending ? keys[a] < keys[b] : keys[b] < keys[a];
    });
    return order;
}

}  // namespace quorvel
