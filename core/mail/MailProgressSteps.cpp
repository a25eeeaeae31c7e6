/*
 * Maps each stage of a mailbox check to one MailProgressStep, which the progress window applies to
 * its bar, step timer and status lines. It also gives the status text for results that no stage
 * reports. Failing stages only stop the timer and leave the bar where it stood.
 */
#include "core/mail/MailProgressSteps.h"

#include "core/mail/MailReportTexts.h"

namespace quorvel {
namespace {

constexpr int kGreetedPosition = 240;
// Greeted sets the bar to 240, and each of the five stages that follow adds 60, reaching 540. This
// leaves the count stage alone to fill the bar to 600.
constexpr int kStageAdvance = 60;

}  // namespace

MailProgressStep mailProgressStep(int mailboxId, int stage) {
    using Bar = MailProgressStep::Bar;
    MailProgressStep step;
    switch (stage) {
    case mailstage::Connecting:
        step = {Bar::SetTo, 0, true, mailboxId == mailbox::Second, false};
        break;
    case mailstage::Greeted:
        step = {Bar::SetTo, kGreetedPosition, false, false, false};
        break;
    case mailstage::UserSent:
    case mailstage::UserAnswered:
    case mailstage::PasswordSending:
    case mailstage::PasswordAnswered:
    case mailstage::StatisticsAsked:
        step = {Bar::AdvanceBy, kStageAdvance, false, false, false};
        break;
    case mailstage::StatisticsUnreadable:
    case mailstage::LoginRefused:
    case mailstage::ConnectFailed:
        step.finishes = true;
        break;
    default:
        // A stage at or above CountBase carries the message count and ends the check with a full
        // bar. Any other unknown stage leaves the step at its defaults, so nothing changes.
        if (stage >= mailstage::CountBase)
            step = {Bar::SetTo, kMailBarRange, false, false, true};
        break;
    }
    return step;
}

std::string unstagedResultText(const MailResult& result) {
    switch (result.code) {
    case mailresult::BadGreeting:
        return std::string(mailtext::InvalidServer) + result.address + "!";
    case mailresult::InternalError:
        return std::string(mailtext::InternalError);
    case mailresult::CertificateRefused:
        return certificateRefusedText(result);
    case mailresult::TlsRefused: {
        std::string text = std::string(mailtext::TlsRefused) + result.address + "!";
        if (!result.detail.empty())
            text.append("\n").append(mailtext::ServerSaid).append(result.detail);
        return text;
    }
    case mailresult::TlsWithdrawn:
        return std::string(mailtext::TlsWithdrawn) + result.address + "!\n" + std::string(mailtext::PasswordNotSent) +
               ".";
    default:
        return {};
    }
}

}  // namespace quorvel
