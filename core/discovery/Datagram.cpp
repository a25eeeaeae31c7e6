/*
 * Encodes and decodes discovery datagrams as six LF-ended lines (magic, version, kind, port,
 * system name, full name), with a probe padded by blanks to kProbeBytes. Encoding drops invalid
 * UTF-8 and control characters from the names and cuts them to fit the limit. Decoding refuses,
 * rather than repairs, any datagram that is oversized or malformed, has another magic or version,
 * or carries such names.
 */
#include "core/discovery/Datagram.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <vector>

#include "core/platform/NameCharacters.h"

namespace quorvel::discovery {
namespace {

// Indexed by Kind: encode and decode convert between the two by position, so this order must match
// Kind's values.
constexpr std::array<std::string_view, 3> kKindNames{"probe", "here", "bye"};
constexpr std::size_t kLines = 6;  // magic, version, kind, port, system name, full name

// The length of the valid UTF-8 sequence starting at text[at], or 0 when none starts there.
// Overlong forms, surrogates and code points above U+10FFFF are invalid.
std::size_t sequenceLength(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    std::uint32_t code = 0;
    // 0xC0 and 0xC1 are left out as leads because every two-byte form they start is overlong.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07u;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0u) != 0x80u)
            return 0;
        code = (code << 6) | (byte(at + i) & 0x3Fu);
    }
    // A lead of 0xF4 followed by 0x90 or more passes the lead check but exceeds 0x10FFFF here; ED
    // A0 80 gives 0xD800, a surrogate.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (overlong || surrogate || code > 0x10FFFF)
        return 0;
    return length;
}

bool isCleanName(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = sequenceLength(text, at);
        if (length == 0 || nameControlLength(text, at) > 0)
            return false;
        at += length;
    }
    return true;
}

// text without invalid sequences, control characters and bidirectional controls, at most
// maxBytes long, cut only between characters.
std::string cleanName(std::string_view text, std::size_t maxBytes) {
    std::string clean;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = sequenceLength(text, at);
        // An invalid byte is dropped alone, so the bytes after it are tried as the start of a new
        // sequence.
        if (length == 0) {
            ++at;
            continue;
        }
        const std::string_view character = text.substr(at, length);
        const bool control = nameControlLength(text, at) > 0;
        at += length;
        if (control)
            continue;
        // Stops at the first character that does not fit rather than skipping it: with maxBytes 5,
        // "abcdé" gives "abcd".
        if (clean.size() + length > maxBytes)
            break;
        clean += character;
    }
    return clean;
}

std::optional<int> parsePort(std::string_view text) {
    // "0" is the only digit string with a leading zero that is accepted; "00", "+1" and more than
    // five digits are refused.
    if (text.empty() || text.size() > 5 || (text.size() > 1 && text[0] == '0') ||
        text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > 65535)
        return std::nullopt;
    return value;
}

}  // namespace

std::string encode(const Datagram& datagram, std::size_t limit) {
    limit = std::min(limit, kMaxBytes);
    std::string head;
    head += kMagic;
    head += '\n';
    head += std::to_string(kVersion);
    head += '\n';
    head += kKindNames[static_cast<std::size_t>(datagram.kind)];
    head += '\n';
    head += std::to_string(datagram.port);
    head += '\n';
    // Two more line ends follow the names.
    const std::size_t room = limit > head.size() + 2 ? limit - head.size() - 2 : 0;
    // With no room left after the head, both names come out empty; the system name is cut first to
    // the whole room and the full name gets what it leaves.
    const std::string system = cleanName(datagram.systemName, room);
    const std::string full = cleanName(datagram.fullName, room - system.size());
    std::string bytes = head + system + '\n' + full + '\n';
    if (datagram.kind == Kind::Probe && bytes.size() < kProbeBytes)
        bytes.append(kProbeBytes - bytes.size(), ' ');
    return bytes;
}

std::optional<Datagram> decode(std::string_view bytes) {
    if (bytes.size() > kMaxBytes)
        return std::nullopt;
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    // Fewer than six LF-ended lines, a last line without its LF included, make the datagram
    // invalid.
    while (lines.size() < kLines) {
        const std::size_t end = bytes.find('\n', at);
        if (end == std::string_view::npos)
            return std::nullopt;
        lines.push_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    if (lines[0] != kMagic || lines[1] != std::to_string(kVersion))
        return std::nullopt;
    Datagram datagram;
    std::size_t kind = 0;
    while (kind < kKindNames.size() && kKindNames[kind] != lines[2])
        ++kind;
    if (kind == kKindNames.size())
        return std::nullopt;
    datagram.kind = static_cast<Kind>(kind);
    // Only a probe carries padding, and padding is blanks.
    const std::string_view rest = bytes.substr(at);
    if (datagram.kind == Kind::Probe ? rest.find_first_not_of(' ') != std::string_view::npos : !rest.empty())
        return std::nullopt;
    const std::optional<int> port = parsePort(lines[3]);
    // Port 0 is allowed only in a probe; "here" and "bye" must name a real port.
    if (!port || (*port == 0 && datagram.kind != Kind::Probe))
        return std::nullopt;
    datagram.port = *port;
    // Unlike encode, names are refused here rather than cleaned.
    if (!isCleanName(lines[4]) || !isCleanName(lines[5]))
        return std::nullopt;
    datagram.systemName = std::string(lines[4]);
    datagram.fullName = std::string(lines[5]);
    return datagram;
}

}  // namespace quorvel::discovery
