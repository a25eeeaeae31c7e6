/*
 * Helpers for preference fields. They parse a number field against a range and build refusal and
 * over-length messages from a field's label. They also decide which preset buttons stay enabled
 * and convert line ends between CRLF and LF. Labels lose their '&' mnemonic markers before they
 * appear in a message.
 */
#include "core/settings/PreferenceRules.h"

namespace quorvel::preferences {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// "&Port" gives "Port" and "A&&B" gives "A&B"; a trailing '&' stays.
std::string withoutMnemonic(std::string_view label) {
    std::string text;
    for (std::size_t i = 0; i < label.size(); ++i) {
        if (label[i] == '&' && i + 1 < label.size())
            ++i;  // "&&" stands for one "&"
        text += label[i];
    }
    return text;
}

// Joins the lines of text with end.
std::string joinLines(std::string_view text, std::string_view end) {
    std::string joined;
    joined.reserve(text.size() + text.size() / 8);
    // CRLF, a lone CR and a lone LF each become one end: "a\r\nb\rc\n" with end "\n" gives
    // "a\nb\nc\n".
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            joined += end;
        } else if (text[i] == '\n') {
            joined += end;
        } else {
            joined += text[i];
        }
    }
    return joined;
}

}  // namespace

NumberField checkNumber(std::string_view text, int lowest, int highest) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    // Only spaces and tabs around the digits are ignored. A sign or any other non-digit makes the
    // text NotANumber.
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    if (begin == end)
        return {NumberCheck::NotANumber, 0};
    long long value = 0;
    bool tooLarge = false;
    for (std::size_t i = begin; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return {NumberCheck::NotANumber, 0};
        // Accumulation stops once the value passes highest, so long input cannot overflow, but
        // later characters are still checked as digits. Example: with highest 65535, "99999999999"
        // passes it at 99999 and ends OutOfRange.
        if (!tooLarge) {
            value = value * 10 + (text[i] - '0');
            tooLarge = value > highest;
        }
    }
    if (tooLarge || value < lowest)
        return {NumberCheck::OutOfRange, 0};
    return {NumberCheck::Valid, static_cast<int>(value)};
}

std::string numberRefusal(std::string_view label, NumberCheck check, int lowest, int highest) {
    std::string text = withoutMnemonic(label) + "\r\n";
    if (check == NumberCheck::NotANumber)
        return text + "Please enter a positive integer.";
    return text + "Please enter an integer between " + std::to_string(lowest) + " and " + std::to_string(highest) + ".";
}

// A preset stays enabled unless the text is exactly its decimal value, so " 7" differs from "7".
bool defaultPortEnabled(std::string_view portText) { return portText != std::to_string(kDefaultPort); }

DelayPresets delayPresetsEnabled(std::string_view delayText) {
    return {delayText != std::to_string(kLanDelay), delayText != std::to_string(kInternetDelay)};
}

std::string withCrLf(std::string_view text) { return joinLines(text, "\r\n"); }
std::string withLf(std::string_view text) { return joinLines(text, "\n"); }

bool signatureFits(std::string_view stored) { return characterCount(stored) <= kMaxSignatureLength; }

std::string overlongNotice(std::string_view label, std::size_t storedCharacters, std::size_t shownCharacters) {
    std::string field = withoutMnemonic(label);
    // The label's closing colon is dropped before ": the stored text" is appended.
    if (!field.empty() && field.back() == ':')
        field.pop_back();
    return field + ": the stored text has " + std::to_string(storedCharacters) +
           " characters, more than this field holds; it shows the first " + std::to_string(shownCharacters) +
           ". OK stores the text as shown, Cancel keeps the stored one.";
}

std::string signatureRefusal(std::string_view label) {
    return withoutMnemonic(label) + "\r\nPlease enter no more than " + std::to_string(kMaxSignatureLength) +
           " characters.";
}

}  // namespace quorvel::preferences
