// The discovery datagrams as any host on the network may send them.
//
// A datagram taken is one of ours: encoding what was read gives bytes that read back the
// same. The responder's answer to any bytes is no larger than kAnswerFactor times them and
// than kMaxBytes, and is itself a well-formed "here".
#include <string>

#include "core/discovery/Datagram.h"
#include "core/discovery/Responder.h"
#include "fuzz/FuzzCheck.h"

namespace {

using namespace quorvel::discovery;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = quorvel::fuzz::bytesOf(data, size);
    if (const std::optional<Datagram> datagram = decode(bytes)) {
        const std::string again = encode(*datagram);
        FUZZ_CHECK(again.size() <= kMaxBytes);
        FUZZ_CHECK(decode(again) == datagram);
    }
    static Responder responder({7777, "fuzzpc", "Fuzz Example"}, true, [](std::uint32_t) { return false; });
    static std::int64_t now = 0;
    now += 1000;  // every asker may be answered again
    const std::string answer = responder.handle(bytes, 0x0100000A, 40000, now, 0);
    if (!answer.empty()) {
        FUZZ_CHECK(answer.size() <= kMaxBytes && answer.size() <= size * kAnswerFactor);
        const std::optional<Datagram> read = decode(answer);
        FUZZ_CHECK(read && read->kind == Kind::Here && read->port == 7777);
    }
    return 0;
}
