// The POP3 reply reader: a server's bytes, handed over in reads of sizes the input chooses,
// are taken apart into reply lines, and every line is read as the answer to STAT. The lines
// put together are the bytes again, each is at most the longest reply taken, and a line is
// cut where its line feed is.
//
// Input: one byte per read giving its size (the low six bits, plus one), then, after a
// byte 0xff, the bytes the server sends.
#include <algorithm>
#include <string>
#include <vector>

#include "core/mail/CheckMailbox.h"
#include "core/mail/MailConnection.h"
#include "fuzz/FuzzCheck.h"

namespace {

using namespace quorvel;
using namespace std::chrono_literals;

// A server that sends the given bytes in reads of the given sizes, then closes.
class ScriptedServer final : public MailConnection {
public:
    ScriptedServer(std::string_view bytes, std::vector<std::size_t> reads)
        : m_bytes(bytes), m_reads(std::move(reads)) {}

    bool send(std::string_view, std::chrono::milliseconds) override { return true; }
    bool encrypted() const override { return false; }
    std::unique_ptr<MailConnection> startTls(const std::string&, const Pop3Options&, int*, std::string*) override {
        return nullptr;
    }

protected:
    long long receiveSome(char* buffer, std::size_t size, long long, bool* timedOut) override {
        *timedOut = false;
        FUZZ_CHECK(size > 0);
        std::size_t n = m_reads.empty() ? 64 : m_reads[m_nextRead++ % m_reads.size()];
        n = std::min({n, size, m_bytes.size()});
        std::copy_n(m_bytes.data(), n, buffer);
        m_bytes.remove_prefix(n);
        return static_cast<long long>(n);
    }

private:
    std::string_view m_bytes;
    std::vector<std::size_t> m_reads;
    std::size_t m_nextRead = 0;
};

// The STAT reply rule written out: "+OK", and after the "+OK " the number that the text up
// to the last blank starts with (blanks and tabs before it skipped, capped at a billion).
void checkStat(std::string_view line) {
    const std::optional<int> count = statMessageCount(line);
    const std::size_t lastBlank = line.rfind(' ');
    if (!line.starts_with("+OK") || lastBlank == std::string_view::npos) {
        FUZZ_CHECK(!count);
        return;
    }
    FUZZ_CHECK(count);
    std::string_view text = lastBlank > 4 ? line.substr(4, lastBlank - 4) : std::string_view();
    const std::size_t first = text.find_first_not_of(" \t");
    text = first == std::string_view::npos ? std::string_view() : text.substr(first);
    const std::size_t digits = std::min(text.size(), text.find_first_not_of("0123456789"));
    const std::string_view number = text.substr(0, digits);
    const std::size_t significant = std::min(number.size(), number.find_first_not_of('0'));
    const std::string_view value = number.substr(significant);
    if (value.size() > 10 || (value.size() == 10 && value > "1000000000"))
        FUZZ_CHECK(*count == 1000000000);
    else
        FUZZ_CHECK(*count == (value.empty() ? 0 : std::stoi(std::string(value))));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::bytesOf(data, size);
    const std::size_t split = std::min(input.size(), input.find('\xff'));
    std::vector<std::size_t> reads;
    for (const char c : input.substr(0, std::min<std::size_t>(split, 64)))
        reads.push_back((static_cast<unsigned char>(c) & 0x3f) + 1u);
    const std::string_view bytes = input.substr(std::min(input.size(), split + 1));

    ScriptedServer server(bytes, reads);
    std::string joined;
    for (int line = 0; line < 100000; ++line) {
        const ReplyLine reply = server.ReadReplyLine(1s);
        joined += reply.text;
        FUZZ_CHECK(reply.text.size() <= kMaxReplyLine);
        switch (reply.status) {
        case ReplyLine::Status::Line:
            FUZZ_CHECK(reply.text.find('\n') == reply.text.size() - 1);
            break;
        case ReplyLine::Status::TooLong:
            FUZZ_CHECK(reply.text.size() == kMaxReplyLine && reply.text.find('\n') == std::string::npos);
            break;
        case ReplyLine::Status::Closed:
            FUZZ_CHECK(reply.text.find('\n') == std::string::npos);
            break;
        case ReplyLine::Status::TimedOut:
            FUZZ_CHECK(false);
        }
        checkStat(reply.text);
        if (reply.status == ReplyLine::Status::Closed)
            break;
    }
    FUZZ_CHECK(joined == bytes);
    return 0;
}
