#pragma once
// The datagrams by which running copies find one another on the local network (UDP, on the
// port number of "TCP Port"). Each is UTF-8 text of lines ending in '\n':
//   "QVDISC" / version / kind ("probe", "here" or "bye") / TCP port / system name / full name
// and, in a probe only, padding. A probe asks every copy in reach to answer with "here";
// "here" also announces a copy that starts, "bye" one that ends. Anything else is dropped.
//
// An answer may not be larger than kAnswerFactor times the probe it answers, so a probe is
// padded to kProbeBytes: a forged probe cannot make a copy send more than it received
// times that factor.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::discovery {

inline constexpr std::string_view kMagic = "QVDISC";
inline constexpr int kVersion = 1;
inline constexpr std::size_t kMaxBytes = 512;
inline constexpr std::size_t kProbeBytes = 128;
inline constexpr std::size_t kAnswerFactor = 4;
// The link-local multicast group that probes and announcements go to beside each
// interface's broadcast address (unassigned in 224.0.0.0/24).
inline constexpr const char* kMulticastGroup = "224.0.0.177";

enum class Kind { Probe, Here, Bye };

struct Datagram {
    Kind kind = Kind::Probe;
    int port = 0;  // the sender's TCP port; 0 in a probe of a copy that does not listen
    std::string systemName;
    std::string fullName;
    bool operator==(const Datagram&) const = default;
};

// The bytes of datagram; a probe is padded to kProbeBytes. Names that would make it longer
// than limit (at most kMaxBytes) are shortened at a character boundary, the full name
// first. Control characters, bidirectional controls and invalid UTF-8 in a name are left
// out.
std::string encode(const Datagram& datagram, std::size_t limit = kMaxBytes);

// The datagram in bytes, or nothing when they are not one of ours of this version: wrong
// magic or version, an unknown kind, a port out of range, a name that is no valid UTF-8 or
// holds a control character or a bidirectional control, a missing or extra line, more than
// kMaxBytes.
std::optional<Datagram> decode(std::string_view bytes);

}  // namespace quorvel::discovery
