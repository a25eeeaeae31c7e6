#include "core/mail/MailboxAddress.h"

#include "core/net/AddressList.h"

namespace quorvel {

MailboxAddress splitMailboxAddress(std::string_view address) {
    MailboxAddress split;
    const auto at = address.find('@');
    if (at != std::string_view::npos)
        split.user = std::string(address.substr(0, at));
    // A ":" in the user name is no port separator: only the text after the "@" holds one.
    // The port is read as a messenger address's, with 110 in place of ours and its own
    // highest port.
    Endpoint endpoint = parseEndpoint(serverTextOf(address), kPop3Port, kHighestMailboxPort);
    split.server = std::move(endpoint.host);
    split.port = endpoint.port;
    return split;
}

std::string_view serverTextOf(std::string_view address) {
    const auto at = address.find('@');
    return at == std::string_view::npos ? address : address.substr(at + 1);
}

bool isValidMailboxAddress(std::string_view address) {
    const auto at = address.find('@');
    return at != std::string_view::npos && at >= 1 && at + 1 < address.size();
}

}  // namespace quorvel
