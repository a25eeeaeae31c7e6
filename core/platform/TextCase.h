#pragma once
// Upper-casing of the user's text (message texts, names, the word list) by the rules of the
// user's locale, so that filters ignore case in every language: "späm" finds "SPÄM". The
// text is UTF-8, as the window hands it over; a byte that starts no valid character stays
// as it is.
#include <string>
#include <string_view>

namespace quorvel {

std::string toUpperText(std::string_view text);
// The same into upper, whose storage is reused: a caller upper-casing every message keeps
// one string for it instead of allocating one each time.
void toUpperText(std::string_view text, std::string& upper);

}  // namespace quorvel
