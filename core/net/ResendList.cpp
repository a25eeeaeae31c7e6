/*
 * Turns a send report's unconfirmed addresses into the list a resend walks, with leading blanks
 * trimmed, blank-only and repeated entries dropped, and each address ended by ";".
 */
#include "core/net/ResendList.h"

#include <algorithm>

namespace quorvel {

std::vector<std::string> addressesToResend(const SendReport& report) {
    std::vector<std::string> addresses;
    for (const std::string& unconfirmed : report.unconfirmed) {
        const auto start = unconfirmed.find_first_not_of(" \t");
        if (start == std::string::npos)
            continue;
        std::string address = unconfirmed.substr(start);
        // A linear search keeps report order, and the first of any duplicates is the one kept.
        if (std::find(addresses.begin(), addresses.end(), address) == addresses.end())
            addresses.push_back(std::move(address));
    }
    return addresses;
}

std::string resendAddressList(const std::vector<std::string>& addresses) {
    std::string list;
    for (const std::string& address : addresses)
        list.append(address).push_back(';');
    return list;
}

}  // namespace quorvel
