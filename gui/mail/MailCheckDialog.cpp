#include "gui/mail/MailCheckDialog.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include "core/mail/MailProgressSteps.h"
#include "core/mail/MailReportTexts.h"
#include "gui/desktop/FontScale.h"
#include "gui/desktop/ProgramFonts.h"
#include "gui/desktop/QtUiPort.h"
#include "gui/desktop/TextConversion.h"
#include "gui/mail/MailChecker.h"
#include "gui/widgets/CQCoolButton.h"

namespace quorvel {
namespace {

// The window is drawn for status lines such as "Mail server has 12 new message(s) for"
// and an address of thirty characters; longer ones wrap.
constexpr int kReferenceWidth = 340;
constexpr int kBarInset = 30;  // the bar keeps this far from the window's sides
constexpr int kBarHeight = 20;

QLabel* statusLabel(QWidget* parent, const char* objectName) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(objectName));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    // A line keeps its height while empty, so the window does not jump when it fills.
    label->setMinimumHeight(label->fontMetrics().lineSpacing());
    return label;
}

}  // namespace

MailCheckDialog::MailCheckDialog(MailChecker& checker, MailCheckRequest request, QWidget* parent)
    : QDialog(parent), m_checker(checker), m_request(std::move(request)) {
    setObjectName(QStringLiteral("mailCheckDialog"));
    setWindowTitle(QStringLiteral("Cheking for new mail"));
    setFont(ProgramFonts::regular());

    m_earlierLine = statusLabel(this, "earlierStatusLine");
    m_statusLine = statusLabel(this, "statusLine");
    m_unencryptedLine = statusLabel(this, "unencryptedLine");
    m_unencryptedLine->hide();
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("mailProgressBar"));
    m_bar->setRange(0, kMailBarRange);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(fontscale::height(kBarHeight));
    m_button = new CQCoolButton(this);
    m_button->setObjectName(QStringLiteral("closeButton"));
    m_button->setDefault(true);
    setButtonRunning(true);
    connect(m_button, &QPushButton::clicked, this, &QDialog::reject);

    m_step = new QTimer(this);
    m_step->setInterval(kMailBarStepMs);
    connect(m_step, &QTimer::timeout, this, [this] { m_bar->setValue(std::min(m_bar->value() + 1, kMailBarRange)); });

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(fontscale::width(kBarInset), 0, fontscale::width(kBarInset), 0);
    bar->addWidget(m_bar);
    auto* button = new QHBoxLayout;
    button->addStretch(1);
    button->addWidget(m_button);
    button->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_earlierLine);
    layout->addWidget(m_statusLine);
    layout->addLayout(bar);
    layout->addWidget(m_unencryptedLine);
    layout->addLayout(button);
    setMinimumWidth(fontscale::width(kReferenceWidth));

    QtUiPort& ui = m_checker.ui();
    connect(&ui, &QtUiPort::mailProgressArrived, this, &MailCheckDialog::onMailProgress);
    connect(&ui, &QtUiPort::mailResultArrived, this, &MailCheckDialog::onMailResult);
    connect(&ui, &QtUiPort::mailCheckEndedArrived, this, &MailCheckDialog::onCheckEnded);
}

MailCheckDialog::~MailCheckDialog() { m_window->close(); }

void MailCheckDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_checkId != 0)
        return;
    m_checking = true;
    m_checkId = m_checker.start(m_request, m_window);
}

void MailCheckDialog::done(int result) {
    // The check finishes the mailbox it is at and skips the second.
    m_window->close();
    m_step->stop();
    QDialog::done(result);
}

const std::string& MailCheckDialog::addressOf(int mailboxId) const {
    return mailboxId == mailbox::Second ? m_request.second.address : m_request.first.address;
}

void MailCheckDialog::setButtonRunning(bool running) {
    m_button->setText(running ? QStringLiteral("Cancel") : QStringLiteral("OK"));
}

void MailCheckDialog::finishMailbox() {
    m_outcomeTold = true;
    m_step->stop();
    setButtonRunning(false);
}

void MailCheckDialog::onMailProgress(const MailProgress& progress) {
    if (progress.checkId != m_checkId || m_checkId == 0)
        return;
    const MailProgressStep step = mailProgressStep(progress.mailbox, progress.stage);
    if (step.begins) {
        if (step.keepEarlierLine)
            m_earlierLine->setText(m_statusLine->text());
        m_mailbox = progress.mailbox;
        m_outcomeTold = false;
        setButtonRunning(true);
        m_step->start();
    }
    m_statusLine->setText(toText(mailProgressText(progress.stage, addressOf(progress.mailbox))));
    if (step.bar == MailProgressStep::Bar::SetTo)
        m_bar->setValue(step.value);
    else if (step.bar == MailProgressStep::Bar::AdvanceBy)
        m_bar->setValue(std::min(m_bar->value() + step.value, kMailBarRange));
    if (step.finishes)
        finishMailbox();
}

// A result arrives for every check of the process, the timer's too; one of this window's
// check for the mailbox in progress that no stage tells (a refusing greeting, an internal
// error, a server that refused or no longer offers encryption) ends that mailbox.
void MailCheckDialog::onMailResult(const MailResult& result) {
    if (!m_checking || result.checkId != m_checkId)
        return;
    // Every mailbox whose password went out unencrypted is named once, whatever its count.
    const QString unencrypted = toText(unencryptedPasswordText(result));
    QStringList named = m_unencryptedLine->text().split(u'\n', Qt::SkipEmptyParts);
    if (!unencrypted.isEmpty() && !named.contains(unencrypted)) {
        named.append(unencrypted);
        m_unencryptedLine->setText(named.join(u'\n'));
        m_unencryptedLine->show();
    }
    if (result.code == mailresult::TlsWithdrawn)
        m_tlsWithdrawn.push_back(result.address);
    if (m_outcomeTold || result.address != addressOf(m_mailbox ? m_mailbox : mailbox::First))
        return;
    const std::string text = unstagedResultText(result);
    if (text.empty())
        return;
    m_statusLine->setText(toText(text));
    finishMailbox();
}

void MailCheckDialog::onCheckEnded(MailCheckId checkId) {
    if (checkId != m_checkId || m_checkId == 0)
        return;
    m_checking = false;
    m_step->stop();
    setButtonRunning(false);
}

}  // namespace quorvel
