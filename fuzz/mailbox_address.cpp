// The mailbox address split: user before the first "@", server after it up to the last
// ":" after it, and the port the number after that ":" when it is one in 1..32768, else
// 110. The parts put together give the address again.
//
// Input: the address.
#include <cctype>
#include <string>

#include "core/mail/MailboxAddress.h"
#include "fuzz/FuzzCheck.h"

namespace {

using namespace quorvel;

// The port rule written out: blanks, an optional "+", digits; the value, when it is one in
// 1..32768, is the port. Leading zeros and digits past a too large value change nothing.
int portOf(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    if (i < text.size() && text[i] == '-')
        return kPop3Port;
    if (i < text.size() && text[i] == '+')
        ++i;
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > kHighestMailboxPort)
            return kPop3Port;
    }
    return value >= 1 ? static_cast<int>(value) : kPop3Port;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view address = fuzz::bytesOf(data, size);
    const MailboxAddress split = splitMailboxAddress(address);
    const std::size_t at = address.find('@');
    const std::string_view server = serverTextOf(address);
    FUZZ_CHECK(split.user == (at == std::string_view::npos ? std::string_view() : address.substr(0, at)));
    FUZZ_CHECK(server == (at == std::string_view::npos ? address : address.substr(at + 1)));
    FUZZ_CHECK(split.port >= 1 && split.port <= kHighestMailboxPort);

    const std::size_t colon = server.rfind(':');
    if (colon == std::string_view::npos) {
        FUZZ_CHECK(split.server == server && split.port == kPop3Port);
    } else {
        FUZZ_CHECK(split.server == server.substr(0, colon));
        FUZZ_CHECK(split.port == portOf(server.substr(colon + 1)));
    }
    FUZZ_CHECK(isValidMailboxAddress(address) == (at != std::string_view::npos && at > 0 && at + 1 < address.size()));
    return 0;
}
