#pragma once
// Address lists as the user types them and delivery reads them. An address list is a text
// of addresses each ended by ";". An address is an optional name and "/", a host name or
// dotted IPv4 address, and optionally ":" and a port; only the part after the last "/" is
// connected to, and a port outside 1..65535 (or none) means the sender's own "TCP Port"
// setting.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

inline constexpr int kHighestAddressPort = 65535;

// Walks an address list the way the coordinator does: a ";" (one is appended to the list)
// ends an address; the blanks and ";" after it are skipped, so empty entries between
// separators vanish, while blanks before a ";" stay part of the address. A list that is
// empty or starts with ";" yields an empty first address.
class AddressListWalker {
public:
    explicit AddressListWalker(std::string_view list);
    bool done() const { return m_index >= m_list.size(); }
    // Looks at the next character; true when it ended an address, which address() then holds.
    bool step();
    std::string_view address() const { return m_address; }
    // Leaves the rest of the list unwalked.
    void finish() { m_index = m_list.size(); }

private:
    std::string m_list;
    std::size_t m_index = 0;
    std::size_t m_start = 0;
    std::string_view m_address;
};

// Every address of a list, in order.
std::vector<std::string> splitAddressList(std::string_view list);

// Whether a list names at least one address. Separators and blanks alone name nobody: a
// send to them would reach no one and still be reported as confirmed.
bool namesAnyAddress(std::string_view list);

// The part of an address after its last "/" (the whole address without one).
std::string_view hostPartOf(std::string_view address);

struct Endpoint {
    std::string host;
    int port = 0;
};
// Host and port of a host part: the host is the text before the last ":", the port the
// leading digits after it; no ":", no digits, or a port outside 1..highestPort give
// defaultPort.
Endpoint parseEndpoint(std::string_view hostPart, int defaultPort, int highestPort = kHighestAddressPort);

}  // namespace quorvel
