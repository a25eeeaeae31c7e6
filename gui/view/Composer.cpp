/*
 * Runs the compose side of the main view: it tells the user's edits in the compose box from the
 * program's, refills the box from a destination's copy file when one is picked, and turns Send
 * into a send thread. A send is shaped by prepareOutgoing, its copy file is written, announced
 * ports are filled into its addresses, and startSend times it, records it in m_sends and keeps its
 * record and text in m_sent under the request id. A report ends the recording, and closing the
 * report takes the kept text out and, if the user asks, sends it again to the addresses that did
 * not confirm it.
 */
#include "gui/view/Composer.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QTimer>

#include "core/addressbook/DestinationSnapshot.h"
#include "core/destination/CopyFiles.h"
#include "core/destination/Destination.h"
#include "core/messages/LongLines.h"
#include "core/messages/MessageBody.h"
#include "core/messages/QuoteMessage.h"
#include "core/messages/StoredMessage.h"
#include "core/net/CSendThread.h"
#include "core/net/ResendList.h"
#include "core/platform/Clock.h"
#include "core/platform/Paths.h"
#include "gui/desktop/AppMessageBox.h"
#include "gui/desktop/Sound.h"
#include "gui/desktop/TextConversion.h"
#include "gui/view/BoxText.h"
#include "gui/view/CDestinationCombo.h"

namespace quorvel {

namespace {

// While a send is being timed, the elapsed-time display is refreshed at this period.
constexpr int kElapsedTimerPeriodMs = 10;

}  // namespace

Composer::Composer(const ViewControls& controls, const DestinationSnapshot& destinations, Profile& profile, UiPort& ui,
                   const Clock& clock, QWidget* view)
    : QObject(view),
      m_controls(controls),
      m_destinations(destinations),
      m_profile(profile),
      m_ui(ui),
      m_clock(clock),
      m_view(view) {
    // onComposeChanged passes every change that the program did not make itself on to ComposeState
    // as the user's own words.
    connect(m_controls.composeEdit, &QPlainTextEdit::textChanged, this, &Composer::onComposeChanged);
    // activated is emitted only when the user picks an entry, so filling the box from code does
    // not pull in a copy.
    connect(m_controls.destinationCombo, &QComboBox::activated, this, &Composer::onDestinationSelected);
    // The timer is a child of the composer; startSend starts it and stopElapsedTimer stops it.
    m_elapsedTimer = new QTimer(this);
    m_elapsedTimer->setObjectName(QStringLiteral("elapsedTimer"));
    m_elapsedTimer->setInterval(kElapsedTimerPeriodMs);
    connect(m_elapsedTimer, &QTimer::timeout, this, &Composer::onElapsedTick);
}

// ---- The compose box.

void Composer::setText(const QString& text) {
    // textChanged fires while setPlainText runs, so the flag makes onComposeChanged skip that
    // change and program-set text never counts as the user's.
    m_settingComposeText = true;
    m_controls.composeEdit->setPlainText(text);
    m_settingComposeText = false;
}

void Composer::setQuoteOf(const StoredMessage& message) {
    // Long lines are broken before quoting, and the result goes through setText, so a quoted reply
    // does not count as the user's own words.
    setText(toBoxText(QuoteMessage(breakLongLines(message.text))));
}

void Composer::focusSelectAll() {
    m_controls.composeEdit->setFocus();
    m_controls.composeEdit->selectAll();
    m_controls.composeEdit->ensureCursorVisible();
}

bool Composer::blank() const { return ComposeState::blank(toMessageText(m_controls.composeEdit->toPlainText())); }

void Composer::onComposeChanged() {
    if (m_settingComposeText) {
        return;
    }
    m_compose.userChanged(toMessageText(m_controls.composeEdit->toPlainText()));
}

// ---- Destinations.

Destination Composer::currentDestination() const {
    const CDestinationCombo* combo = m_controls.destinationCombo;
    const QString typed = combo->currentText();
    // The entry is the one the box's search finds for the text, or the one picked when the
    // text is exactly that entry's.
    const QString text = toText(std::string(withoutLeadingWhitespace(toBytes(typed))));
    int entry = combo->findPrefix(text);
    const int selected = combo->currentIndex();
    // When several entries start with the text, the selected entry wins over the first one found,
    // provided its text matches exactly.
    if (selected >= 0 && combo->itemText(selected) == text) {
        entry = selected;
    }
    return m_destinations.destinationFor(toBytes(typed), combo->itemValue(entry));
}

// Picking a group or "< All users >" brings back the copy of what was last sent there,
// unless the user has words of their own in the compose box.
void Composer::onDestinationSelected(int index) {
    // A negative index picks nothing, and the box still gets the focus.
    if (index >= 0) {
        const CDestinationCombo* combo = m_controls.destinationCombo;
        const Destination picked =
            m_destinations.destinationFor(toBytes(combo->itemText(index)), combo->itemValue(index));
        const std::optional<std::string> copy =
            picked.copyFileName ? readCopyFile(dataFolderPath() + *picked.copyFileName) : std::nullopt;
        // A copy is read only for destinations that name a copy file, and ComposeState decides
        // from the box's current text whether it may replace it.
        if (copy && m_compose.takesCopy(toMessageText(m_controls.composeEdit->toPlainText()))) {
            setText(toBoxText(*copy));
        }
    }
    focusSelectAll();
}

// ---- Sending.

void Composer::send() {
    const std::string text = toMessageText(m_controls.composeEdit->toPlainText());
    const Destination destination = currentDestination();
    // prepareOutgoing decides from the destination, the sender and the text whether the send is
    // refused, and otherwise what addresses and record it uses.
    OutgoingMessage out = prepareOutgoing(destination, m_sender, text);
    if (out.refusal != SendRefusal::None) {
        presentRefusal(out);
        return;
    }
    // The copy of the text is written only for a send that goes out.
    if (out.copyFileName && !writeCopyFile(*out.copyFileName, text)) {
        return;
    }

    out.addresses = discovery::withAnnouncedPorts(out.addresses, m_announcedPorts);
    startSend(std::move(out.addresses), std::move(out.record), destination.text, text);
    // ComposeState learns of the send only once the thread has been set up.
    m_compose.sent();
    focusSelectAll();
}

void Composer::startSend(std::string addresses, std::string record, std::string destination, std::string text) {
    // The display shows zero at once instead of staying blank until the first tick.
    m_dwSendStart = m_clock.tickMs();
    emit elapsedText(toText(elapsedTimeText(0)));
    m_elapsedTimer->start();
    auto* sendThread = new CSendThread(m_ui, CSendThread::Mode::Reporting, std::move(addresses), record, m_profile);
    // Only the latest send is timed; a report from an earlier send that is still running does not
    // stop the timer.
    m_timedSendId = sendThread->requestId();
    m_sends.started(m_timedSendId, m_clock.wallMs(), std::move(destination), text);
    m_sent.insert_or_assign(m_timedSendId, SentText{std::move(record), std::move(text)});
    // The thread starts only after its id is in both m_sends and m_sent.
    sendThread->start();
}

void Composer::recordSendEnded(const SendReport& report) {
    m_sends.ended(report);
    // A report that every address confirmed drops the kept text at once, because nothing is left
    // to resend.
    if (addressesToResend(report).empty())
        m_sent.erase(report.requestId);
}

bool Composer::canResend(const SendReport& report) const {
    return m_sent.contains(report.requestId) && !addressesToResend(report).empty();
}

void Composer::sendReportClosed(const SendReport& report, bool resend) {
    // extract removes the entry whatever follows; if it was already dropped, the node handle is
    // empty and nothing is resent.
    auto sent = m_sent.extract(report.requestId);
    const std::vector<std::string> addresses = addressesToResend(report);
    if (!resend || sent.empty() || addresses.empty())
        return;
    std::string list = resendAddressList(addresses);
    // The history names the addresses the text went to this time.
    std::string destination = list.substr(0, list.size() - 1);
    // The resend goes through startSend, so it gets a new request id, timing and history entry of
    // its own.
    startSend(std::move(list), std::move(sent.mapped().record), std::move(destination), std::move(sent.mapped().text));
}

void Composer::presentRefusal(const OutgoingMessage& refused) {
    switch (refused.refusal) {
    case SendRefusal::NobodyToSend:
        emit statusMessage(toText(refused.refusalText));
        // NobodyToSend also shows its text in the status bar, and then gets the same focus and
        // sound as NoDestination.
        [[fallthrough]];
    case SendRefusal::NoDestination:
        m_controls.destinationCombo->setFocus();
        Sound::playEvent(QStringLiteral("SystemQuestion"));
        break;
    // These refusals come with a text the user must read, so they get a warning box rather than a
    // sound.
    case SendRefusal::TooLarge:
    case SendRefusal::EndMarker:
        AppMessageBox::show(m_view, toText(refused.refusalText), {}, AppMessageBox::Icon::Warning);
        break;
    case SendRefusal::None:
        break;
    }
}

bool Composer::writeCopyFile(const std::string& fileName, const std::string& text) {
    const std::string path = dataFolderPath() + fileName;
    std::string reason;
    // Qualified so that the free function is called rather than this member of the same name;
    // reason is filled when the write fails.
    if (quorvel::writeCopyFile(path, text, &reason)) {
        return true;
    }
    AppMessageBox::show(m_view,
                        QStringLiteral("Cannot write the file %1:\r\n%2\r\n\r\nThe message has not been sent.")
                            .arg(QFile::decodeName(QByteArray::fromStdString(path)), toText(reason)),
                        {}, AppMessageBox::Icon::Critical);
    return false;
}

void Composer::onElapsedTick() { emit elapsedText(toText(elapsedTimeText(m_clock.tickMs() - m_dwSendStart))); }

void Composer::stopElapsedTimer(SendRequestId requestId) {
    // Reports from other sends leave the running timer alone.
    if (requestId == m_timedSendId) {
        m_elapsedTimer->stop();
    }
}

}  // namespace quorvel
