/*
 * Builds every text shown after a send from its report: one fixed set when all addresses
 * confirmed, otherwise a caption counting the unconfirmed addresses, their joined list and an
 * optional incompatibility note.
 */
#include "core/net/SendReportTexts.h"

namespace quorvel {

SendReportTexts describeSendReport(const SendReport& report) {
    SendReportTexts texts;
    if (report.kind == SendReport::Kind::AllConfirmed) {
        texts.status = sendtext::Succeeded;
        texts.caption = sendtext::SucceededCaption;
        texts.boxText = sendtext::Succeeded;
        return texts;
    }
    for (const std::string& address : report.unconfirmed) {
        // CR LF goes only between addresses, so {a, b} becomes "a\r\nb".
        if (!texts.list.empty())
            texts.list.append("\r\n");
        texts.list.append(address);
    }
    texts.status = sendtext::NotSent;
    texts.caption = std::to_string(report.unconfirmed.size()) + " host(s) not found!";
    if (report.incompatible)
        texts.incompatibleNote = sendtext::Incompatible;
    texts.boxText = std::string(sendtext::Unconfirmed) + "\r\n" + texts.list;
    if (!texts.incompatibleNote.empty())
        texts.boxText += "\r\n\r\n" + texts.incompatibleNote;
    // With 11 unconfirmed addresses the list dialog is chosen; 10 still fit the box.
    texts.useListDialog = report.unconfirmed.size() > kMaxAddressesInBox;
    return texts;
}

}  // namespace quorvel
