#pragma once
// The reply text prepared in the compose box when a message is shown: the message without
// its arrival-date line and its header, every line prefixed with ">", followed by an empty
// quoted line and a fresh line for the answer.
#include <string>

namespace quorvel {

// text is a held message's text: the arrival date and time line, then the received text.
// A first received line "Message from ...", "Autoanswer from ..." or one ending in
// " You Wrote:" is a header and is dropped together with the empty line after it.
// Line breaks stay as they are (CR LF, or a lone LF); an empty text gives an empty result.
std::string QuoteMessage(const std::string& text);

}  // namespace quorvel
