/*
 * Splits an address list into addresses and one address into host and port. AddressListWalker
 * copies the list, appends ";" and is stepped one character at a time; splitAddressList collects
 * the addresses it yields, and namesAnyAddress checks those for any non-blank one. hostPartOf and
 * parseEndpoint then turn one address into what is connected to.
 */
#include "core/net/AddressList.h"

#include <cctype>

namespace quorvel {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// The appended ";" ends the last address even without a trailing separator, so "a;b" yields "a"
// and "b".
AddressListWalker::AddressListWalker(std::string_view list) : m_list(list) { m_list.push_back(';'); }

bool AddressListWalker::step() {
    if (m_list[m_index] != ';') {
        ++m_index;
        return false;
    }
    // m_start marks where the current address began; blanks before this ";" stay inside it.
    m_address = std::string_view(m_list).substr(m_start, m_index - m_start);
    ++m_index;
    // Skipping blanks and repeated ";" here means "a; ;b" yields only "a" and "b".
    while (m_index < m_list.size() && (isBlank(m_list[m_index]) || m_list[m_index] == ';'))
        ++m_index;
    m_start = m_index;
    return true;
}

std::vector<std::string> splitAddressList(std::string_view list) {
    std::vector<std::string> addresses;
    AddressListWalker walker(list);
    while (!walker.done())
        if (walker.step())
            addresses.emplace_back(walker.address());
    return addresses;
}

bool namesAnyAddress(std::string_view list) {
    for (const std::string& address : splitAddressList(list))
        if (address.find_first_not_of(" \t") != std::string::npos)
            return true;
    return false;
}

std::string_view hostPartOf(std::string_view address) {
    const auto slash = address.rfind('/');
    return slash == std::string_view::npos ? address : address.substr(slash + 1);
}

Endpoint parseEndpoint(std::string_view hostPart, int defaultPort, int highestPort) {
    Endpoint endpoint{std::string(hostPart), defaultPort};
    const auto colon = hostPart.rfind(':');
    if (colon == std::string_view::npos)
        return endpoint;
    endpoint.host = std::string(hostPart.substr(0, colon));
    // Leading white space, an optional sign, then digits; anything else ends the number.
    std::string_view digits = hostPart.substr(colon + 1);
    while (!digits.empty() && std::isspace(static_cast<unsigned char>(digits.front())))
        digits.remove_prefix(1);
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    long long port = 0;
    for (char c : digits) {
        // Stopping once port exceeds highestPort keeps a long digit run from overflowing: "999999"
        // stops at 99999, which is then rejected.
        if (!std::isdigit(static_cast<unsigned char>(c)) || port > highestPort)
            break;
        port = port * 10 + (c - '0');
    }
    // A leading "-" or a zero port keeps defaultPort, so "host:-80" connects to the default port.
    if (!negative && port >= 1 && port <= highestPort)
        endpoint.port = static_cast<int>(port);
    return endpoint;
}

}  // namespace quorvel
