#pragma once
// What the user is told of a send's closing report: the one place the program's frame and
// the command-line sender take these texts from.
#include <cstddef>
#include <string>
#include <string_view>

#include "core/platform/SendReport.h"

namespace quorvel {

namespace sendtext {
inline constexpr std::string_view Succeeded = "Message has been send succesfully!";
inline constexpr std::string_view SucceededCaption = "Send OK!";
inline constexpr std::string_view NotSent = "Message has NOT been send to some host!";
inline constexpr std::string_view Unconfirmed = "The following addresse(s) possibly invalid\r\nor host(s) not respond:";
inline constexpr std::string_view PossibleError = "Possible error during sent!";
inline constexpr std::string_view Incompatible =
    "Incompatible type of remote receive program!\r\nRemote user accepted your message, but may be with some errors!";
}  // namespace sendtext

// Up to this many unconfirmed addresses are listed in a message box; more go to a
// scrolling list dialog.
inline constexpr std::size_t kMaxAddressesInBox = 10;

struct SendReportTexts {
    std::string status;   // the status bar's message text
    std::string caption;  // the caption of the box or of the list dialog
    std::string boxText;  // the whole text of the message box
    std::string list;     // the unconfirmed addresses, joined by CR LF
    // Said below the list when a receiver answered wrongly; empty otherwise.
    std::string incompatibleNote;
    bool useListDialog = false;  // the list dialog instead of the message box
};

SendReportTexts describeSendReport(const SendReport& report);

}  // namespace quorvel
