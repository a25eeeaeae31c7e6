#include "core/net/WireFormat.h"

#include <algorithm>

namespace quorvel::wire {

std::string encode(std::string_view fullName, std::string_view body, std::string_view systemName,
                   std::string_view mailAddress) {
    std::string record;
    record.reserve(fullName.size() + body.size() + systemName.size() + mailAddress.size() + 45);
    record.append(fullName).append("/$0").append(body).append("/$1").append(systemName);
    record.append(kFixedBlock).append(mailAddress).append("/$7");
    // A receiver ends each piece at a NUL byte, so a NUL in a field would cut the record
    // and its acknowledgement could never match; the record therefore carries none.
    record.erase(std::remove(record.begin(), record.end(), '\0'), record.end());
    return record;
}

Decoded decode(std::string_view text) {
    const auto npos = std::string_view::npos;
    const long n = static_cast<long>(text.size());
    const auto first0 = text.find("/$0");
    // Without "/$0" the search yields -1, and the body would start at 2.
    const long s = (first0 == npos ? -1L : static_cast<long>(first0)) + 3;

    // Last "/$1" starting in s..n-4, so a body that contains "/$1" is cut correctly.
    long p1 = -1;
    if (n >= 4 && s <= n - 4) {
        const auto found = text.substr(0, static_cast<std::size_t>(n - 4) + 3).rfind("/$1");
        if (found != npos && static_cast<long>(found) >= s)
            p1 = static_cast<long>(found);
    }
    // First "/$2" starting in p1..n-4.
    long p2 = -1;
    if (n >= 4) {
        const long from = p1 < 0 ? 0 : p1;
        const auto found = text.find("/$2", static_cast<std::size_t>(from));
        if (found != npos && static_cast<long>(found) <= n - 4)
            p2 = static_cast<long>(found);
    }

    Decoded result;
    result.standard = s < p1 && p2 > 0 && hasTerminator(text);
    if (result.standard) {
        result.body = std::string(text.substr(static_cast<std::size_t>(s), static_cast<std::size_t>(p1 - s)));
        result.senderName =
            std::string(text.substr(static_cast<std::size_t>(p1 + 3), static_cast<std::size_t>(p2 - p1 - 3)));
    }
    return result;
}

bool hasTerminator(std::string_view text) { return text.ends_with("/$7") || text.ends_with("/$4\n"); }

std::size_t firstCompleteLength(std::string_view text) {
    constexpr auto npos = std::string_view::npos;
    const std::size_t seven = text.find("/$7");
    const std::size_t four = text.find("/$4\n");
    return std::min(seven == npos ? npos : seven + 3, four == npos ? npos : four + 4);
}

std::string acknowledgement(std::size_t receivedLength) { return std::to_string(receivedLength); }

bool isAcknowledged(std::string_view reply, std::size_t recordLength) {
    if (reply.empty())
        return false;
    // The C locale's white space, whatever locale the program runs in.
    constexpr std::string_view kBlanks = " \t\n\v\f\r";
    std::size_t i = 0;
    while (i < reply.size() && kBlanks.find(reply[i]) != std::string_view::npos)
        ++i;
    bool negative = false;
    if (i < reply.size() && (reply[i] == '+' || reply[i] == '-'))
        negative = reply[i++] == '-';
    unsigned long long value = 0;
    for (; i < reply.size() && reply[i] >= '0' && reply[i] <= '9'; ++i) {
        value = value * 10 + static_cast<unsigned>(reply[i] - '0');
        if (value > (1ULL << 40))  // far beyond any record; also keeps the sum from overflowing
            return false;
    }
    if (negative)
        return value == 0 && recordLength == 0;
    return value == recordLength;
}

}  // namespace quorvel::wire
