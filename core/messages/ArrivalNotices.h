#pragma once
// What the desktop notification says of messages that arrive while the window is out of
// sight. The first arrival raises a notification: the sender as its summary, the first line
// of the message as its body. Further arrivals before the user has seen them update that
// same notification with the count ("5 new messages"), so a burst raises one, not many.
#include <cstddef>
#include <string>
#include <string_view>

#include "core/messages/StoredMessage.h"

namespace quorvel {

// One notification's contents.
struct ArrivalNotice {
    std::string summary;
    std::string body;
    int slot = 0;   // the message the window opens on when the notification is chosen
    int count = 0;  // messages it tells of
};

class ArrivalNotices {
public:
    // The most characters (not bytes) a body holds.
    static constexpr std::size_t kMaxBodyChars = 200;

    // Messages taken while the window is out of sight: `count` of them, the latest `latest`
    // in slot `slot`. Returns what the notification says now.
    ArrivalNotice arrived(const StoredMessage& latest, int slot, int count);
    // The user has seen the messages (the window came up) or dismissed the notification: the
    // next arrival raises a new one.
    void reset();

    int burstCount() const { return m_count; }

private:
    int m_count = 0;      // messages told of since the last reset
    int m_firstSlot = 0;  // where the burst began
};

// The first line of a held message's text that says something: after the arrival date line,
// without the "Message from ... to ...." heading a message sent to a user carries, blanks
// trimmed. Empty when there is none.
std::string noticeFirstLine(std::string_view heldText);

// text cut to at most maxChars characters of UTF-8, the last of them "…" when anything was
// cut; never splits a character.
std::string limitChars(std::string_view text, std::size_t maxChars);

}  // namespace quorvel
