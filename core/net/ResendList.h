#pragma once
// Which addresses a send goes to again when the user resends it: those of its report that
// did not confirm it, each once.
#include <string>
#include <vector>

#include "core/platform/SendReport.h"

namespace quorvel {

// The unconfirmed addresses of a report, in its order, each once (a list may name an
// address twice). Blanks before an address are dropped and an address of blanks alone is
// left out: the address list's walk drops them too, so the resend reaches exactly these.
// Empty when every address confirmed.
std::vector<std::string> addressesToResend(const SendReport& report);

// The address list a resend walks: each address ended by ";".
std::string resendAddressList(const std::vector<std::string>& addresses);

}  // namespace quorvel
