#pragma once
// What the Preferences pages decide apart from their widgets: whether a typed port or delay
// can be taken, how a refusal is worded, which preset buttons make sense for what a field
// shows, and how texts of several lines are kept.
#include <cstddef>
#include <string>
#include <string_view>

#include "core/settings/ProfileValues.h"

namespace quorvel::preferences {

// The ports a user may choose: above the ones only the system may listen on.
inline constexpr int kLowestPort = 1025;
inline constexpr int kHighestPort = 65535;
inline constexpr int kDefaultPort = settings::TcpPort.defaultValue;
// A send's budget in milliseconds, and its presets for a local network and the Internet.
inline constexpr int kLowestDelay = 1;
inline constexpr int kHighestDelay = 600000;
inline constexpr int kLanDelay = settings::Delay.defaultValue;
inline constexpr int kInternetDelay = 60000;
inline constexpr std::size_t kMaxSignatureLength = 256;
// The most characters a one-line field of a page holds.
inline constexpr std::size_t kMaxLineLength = 32767;

// What an unsigned number field holds.
enum class NumberCheck {
    Valid,
    NotANumber,  // empty, a sign, or anything but digits between blanks
    OutOfRange,
};

struct NumberField {
    NumberCheck check = NumberCheck::NotANumber;
    int value = 0;  // when Valid
};

// Digits, optionally between blanks and tabs, whose value lies in lowest..highest.
NumberField checkNumber(std::string_view text, int lowest, int highest);
inline NumberField checkPort(std::string_view text) { return checkNumber(text, kLowestPort, kHighestPort); }
inline NumberField checkDelay(std::string_view text) { return checkNumber(text, kLowestDelay, kHighestDelay); }

// Why a number field's value is refused, naming the field by its label: the label without
// its "&" mnemonic, a line end, then the reason.
std::string numberRefusal(std::string_view label, NumberCheck check, int lowest, int highest);

// Whether each preset button has something to do: only while its field shows another text
// (so "03000" still offers "&LAN").
bool defaultPortEnabled(std::string_view portText);
struct DelayPresets {
    bool lan = false;
    bool internet = false;
};
DelayPresets delayPresetsEnabled(std::string_view delayText);

// Texts of several lines are kept with CR LF between lines (the signature, the word list);
// a text field holds them with LF. Any of CR LF, LF or a lone CR counts as a line end.
std::string withCrLf(std::string_view text);
std::string withLf(std::string_view text);

// What a page says of a stored text that is longer than its field holds (a hand-edited
// store), naming the field by its label: how long the stored text is, how much the field
// shows, and that only OK stores what it shows.
std::string overlongNotice(std::string_view label, std::size_t storedCharacters, std::size_t shownCharacters);

// The signature counts its characters as stored, CR LF being two.
bool signatureFits(std::string_view stored);
std::string signatureRefusal(std::string_view label);

}  // namespace quorvel::preferences
