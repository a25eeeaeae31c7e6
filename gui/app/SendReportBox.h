#pragma once
// How the outcome of a send is shown to the user: a box, a sound, or the list dialog of the
// addresses that did not confirm, with "Resend" beside OK when offered.
class QWidget;

namespace quorvel {

struct SendReport;
struct SendReportTexts;

// Shows the texts of report over parent; a send every address confirmed is told by a sound
// instead of a box when soundOnly. True when the user chose "Resend" (offered only when
// offerResend).
bool showSendReport(QWidget* parent, const SendReport& report, const SendReportTexts& texts, bool soundOnly,
                    bool offerResend);

}  // namespace quorvel
