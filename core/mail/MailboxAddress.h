#pragma once
// Mailbox addresses, user@server or user@server:port: how they split into the user name,
// the server and the port, and which of them the settings page accepts.
#include <string>
#include <string_view>

namespace quorvel {

inline constexpr int kPop3Port = 110;
// The highest port a mailbox address names; above it the address means kPop3Port.
inline constexpr int kHighestMailboxPort = 32768;
// The port of POP3 over TLS: a mailbox on it is checked over TLS from the first byte.
inline constexpr int kPop3TlsPort = 995;

struct MailboxAddress {
    std::string user;    // the text before the first "@"
    std::string server;  // the text after it, up to the last ":" after it (or the end)
    int port = kPop3Port;

    bool operator==(const MailboxAddress&) const = default;
};

// Splits an address. The port is the decimal number after the last ":" that follows the
// "@"; none, one that is not a number, or one outside 1..32768 gives 110. An address
// without "@" has an empty user name and is all server.
MailboxAddress splitMailboxAddress(std::string_view address);

// The text after the first "@" (the whole address without one): the server as the
// progress window names it.
std::string_view serverTextOf(std::string_view address);

// Whether the settings page takes an address: it holds an "@" that is neither its first
// nor its last character.
bool isValidMailboxAddress(std::string_view address);

}  // namespace quorvel
