#pragma once
// The bytes of one message record and of its acknowledgement. A record is
//   full name "/$0" body "/$1" sender name "/$2Test QuorvelMessenger now!/$30/$4" mail "/$7"
// with every field inserted as it is; the receiver answers with the number of bytes it read.
#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel::wire {

inline constexpr std::size_t kPieceSize = 256;   // write and read unit on both sides
inline constexpr std::size_t kAckReadSize = 10;  // the sender reads the acknowledgement once, this much
inline constexpr std::string_view kFixedBlock = "/$2Test QuorvelMessenger now!/$30/$4";
// The largest record a receiver takes: it closes the connection of a longer one without
// acknowledgement and keeps nothing of it.
inline constexpr std::size_t kMaxRecordBytes = std::size_t{1} << 20;

// The record for these fields. NUL bytes in a field are left out: a receiver would cut the
// record there.
std::string encode(std::string_view fullName, std::string_view body, std::string_view systemName,
                   std::string_view mailAddress);

struct Decoded {
    bool standard = false;
    std::string body;
    std::string senderName;
};
Decoded decode(std::string_view text);

// Whether a received text is complete: it ends with "/$7" or with "/$4\n".
bool hasTerminator(std::string_view text);
// The length of the shortest start of text that is complete, or npos when none is. A
// receiver tests the text after every read, and a read may end after any byte, so a record
// reaches it whole only when this is the record's own length.
std::size_t firstCompleteLength(std::string_view text);

// The acknowledgement for a received text: its length in decimal.
std::string acknowledgement(std::size_t receivedLength);

// Whether the bytes read back confirm a record of recordLength bytes: read as a decimal
// number the way atoi does (leading blanks and a sign allowed, digits up to the first
// other byte, 0 when none), non-empty and equal to recordLength.
bool isAcknowledged(std::string_view reply, std::size_t recordLength);

}  // namespace quorvel::wire
