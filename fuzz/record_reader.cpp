// The listener's record reading. The wire format's pure pieces take any text, and the
// connection table reads the same bytes from a socket pair; what it hands over is checked
// against the read rule written out the plain way: pieces of at most 256 bytes, each taken
// up to its first NUL, until the text ends with a terminator, the peer closes or the size
// limit is reached (then nothing is handed over).
//
// Input: one byte choosing the size limit, then the bytes the peer sends.
#include <algorithm>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <vector>

#include "core/net/ServedConnections.h"
#include "core/net/WireFormat.h"
#include "fuzz/FuzzCheck.h"

namespace {

using namespace quorvel;
using fuzz::bytesOf;

void checkCompleteLength(std::string_view text) {
    const std::size_t complete = wire::firstCompleteLength(text);
    const std::size_t shortest = complete == std::string_view::npos ? text.size() + 1 : complete;
    FUZZ_CHECK(complete == std::string_view::npos || complete <= text.size());
    for (std::size_t k = 0; k <= text.size(); ++k)
        FUZZ_CHECK(wire::hasTerminator(text.substr(0, k)) == (k == shortest) || k > shortest);
}

void checkDecode(std::string_view text) {
    const wire::Decoded decoded = wire::decode(text);
    if (!decoded.standard) {
        FUZZ_CHECK(decoded.body.empty() && decoded.senderName.empty());
        return;
    }
    FUZZ_CHECK(wire::hasTerminator(text));
    // Body and sender name stand in the text between their markers.
    const std::string framed = decoded.body + "/$1" + decoded.senderName + "/$2";
    FUZZ_CHECK(text.find(framed) != std::string_view::npos);
    FUZZ_CHECK(decoded.senderName.find("/$2") == std::string::npos);
}

// Fields cut from the input: a record built from them decodes to them again when the name
// fields hold no "/" and the body is not empty (an empty message is never standard; the
// body may hold anything else).
void checkRoundTrip(std::string_view bytes) {
    std::string fields[4];
    std::size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        const std::size_t end = i == 3 ? bytes.size() : std::min(bytes.size(), bytes.find('\x01', at));
        fields[i] = std::string(bytes.substr(at, end - at));
        at = std::min(bytes.size(), end + 1);
    }
    const std::string record = wire::encode(fields[0], fields[1], fields[2], fields[3]);
    FUZZ_CHECK(record.find('\0') == std::string::npos);
    FUZZ_CHECK(wire::hasTerminator(record));
    const auto clean = [](std::string s) {
        s.erase(std::remove(s.begin(), s.end(), '\0'), s.end());
        return s;
    };
    if (fields[0].find('/') != std::string::npos || fields[2].find('/') != std::string::npos ||
        fields[3].find('/') != std::string::npos || clean(fields[1]).empty())
        return;
    const wire::Decoded decoded = wire::decode(record);
    FUZZ_CHECK(decoded.standard);
    FUZZ_CHECK(decoded.body == clean(fields[1]));
    FUZZ_CHECK(decoded.senderName == clean(fields[2]));
    // A receiver takes the record whole unless the body holds a terminator, or the mail
    // address starts with a line feed, which makes "/$4\n" of the block before it.
    if (clean(fields[1]).find("/$7") == std::string::npos && clean(fields[1]).find("/$4\n") == std::string::npos &&
        !clean(fields[3]).starts_with('\n'))
        FUZZ_CHECK(wire::firstCompleteLength(record) == record.size());
}

// The acknowledgement is read as atoi reads a number; a reply of the ten bytes a sender
// reads holds no more digits than a long takes.
void checkAcknowledgement(std::string_view bytes) {
    FUZZ_CHECK(wire::isAcknowledged(wire::acknowledgement(bytes.size()), bytes.size()));
    const std::string_view reply = bytes.substr(0, wire::kAckReadSize);
    if (reply.find('\0') != std::string_view::npos)
        return;
    const long number = std::strtol(std::string(reply).c_str(), nullptr, 10);
    for (const std::size_t length : {std::size_t{0}, std::size_t{1}, static_cast<std::size_t>(std::labs(number))})
        FUZZ_CHECK(wire::isAcknowledged(reply, length) ==
                   (!reply.empty() && number >= 0 && static_cast<std::size_t>(number) == length));
}

struct Expected {
    std::string text;
    bool cutOff = false;
};

Expected readByTheRule(std::string_view bytes, std::size_t maxText) {
    Expected expected;
    std::size_t received = 0;
    std::size_t at = 0;
    for (;;) {
        if (received == maxText) {
            expected.cutOff = true;
            break;
        }
        if (at == bytes.size())
            break;  // the peer closed
        const std::size_t n = std::min({wire::kPieceSize, maxText - received, bytes.size() - at});
        const std::string_view piece = bytes.substr(at, n);
        at += n;
        received += n;
        expected.text.append(piece.substr(0, piece.find('\0')));
        if (wire::hasTerminator(expected.text))
            break;
    }
    return expected;
}

void checkServedRead(std::string_view bytes, std::size_t maxText) {
    int fds[2] = {-1, -1};
    FUZZ_CHECK(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0);
    Socket served(fds[0]);
    {
        const Socket peer(fds[1]);
        FUZZ_CHECK(peer.sendAll(bytes.data(), bytes.size(), 1000) == bytes.size());
    }  // closed: the record ends here at the latest

    ReceiveLimits limits;
    limits.maxTextBytes = maxText;
    ServedConnections table(limits);
    const auto now = ServedConnections::Clock::now();
    table.add(std::move(served), "127.0.0.2", now);
    std::vector<EndedConnection> ended;
    for (int round = 0; round < 1000 && ended.empty(); ++round) {
        std::vector<pollfd> polled;
        table.addPollFds(polled);
        ::poll(polled.data(), polled.size(), 0);
        ended = table.service(polled, 0, now);
    }
    FUZZ_CHECK(ended.size() == 1);
    const Expected expected = readByTheRule(bytes, maxText);
    FUZZ_CHECK(ended[0].cutOff == expected.cutOff);
    FUZZ_CHECK(ended[0].text == (expected.cutOff ? std::string() : expected.text));
    FUZZ_CHECK(table.size() == 0 && table.heldBytes() == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Within what a socket pair holds unread, so the peer writes all before the table reads.
    if (size < 1 || size > 60000)
        return 0;
    // Size limits around and between piece boundaries.
    const std::size_t maxText = std::size_t{data[0]} * 7 + 1;
    const std::string_view bytes = bytesOf(data + 1, size - 1);
    checkCompleteLength(bytes);
    checkDecode(bytes);
    checkRoundTrip(bytes);
    checkAcknowledgement(bytes);
    checkServedRead(bytes, maxText);
    return 0;
}
