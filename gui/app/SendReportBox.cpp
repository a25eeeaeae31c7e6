#include "gui/app/SendReportBox.h"

#include "core/net/SendReportTexts.h"
#include "gui/app/InvalidAddressesDialog.h"
#include "gui/desktop/AppMessageBox.h"
#include "gui/desktop/Sound.h"
#include "gui/desktop/TextConversion.h"

namespace quorvel {

bool showSendReport(QWidget* parent, const SendReport& report, const SendReportTexts& texts, bool soundOnly,
                    bool offerResend) {
    using Box = AppMessageBox;
    const QString caption = toText(texts.caption);
    if (report.kind == SendReport::Kind::AllConfirmed) {
        if (soundOnly)
            Sound::playEvent(QStringLiteral(".Default"));
        else
            Box::show(parent, toText(texts.boxText), caption, Box::Icon::Information);
        return false;
    }
    if (!texts.useListDialog) {
        // A receiver that answered wrongly is told in the same box as the list, so a send
        // never brings up a second box.
        return Box::show(parent, toText(texts.boxText), caption, Box::Icon::Warning,
                         offerResend ? Box::Buttons::OkResend : Box::Buttons::Ok) == Box::Answer::Resend;
    }
    const QString list = toText(texts.list);
    InvalidAddressesDialog dialog(caption, list, parent, toText(texts.incompatibleNote), offerResend);
    Box::execDialog(dialog, list, Box::Icon::Warning);
    return dialog.resendChosen();
}

}  // namespace quorvel
