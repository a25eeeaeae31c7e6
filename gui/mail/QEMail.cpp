/*
 * Builds the E-mail preferences page, fills it from the profile and the checker's keyring, and
 * keeps every control's enabled and ticked state in line with mailPageControls, which
 * updateControls applies again whenever an address text changes or the checking box is clicked.
 * The checking box is written to the profile as soon as it is clicked, and cancel puts back the
 * value read at construction or the one the menu command last chose. Every other field reaches the
 * profile only through write, which relies on validate having settled the minutes first. Check Now
 * builds a request straight from the unsaved fields and runs it in a modal progress dialog. If
 * some servers withdrew their encryption offer, it asks once and then runs the check again without
 * TLS for those mailboxes.
 */
#include "gui/mail/QEMail.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include "core/mail/MailPageRules.h"
#include "core/mail/MailProfile.h"
#include "core/settings/ProfileValues.h"
#include "gui/desktop/AppMessageBox.h"
#include "gui/desktop/TextConversion.h"
#include "gui/mail/MailCheckDialog.h"
#include "gui/mail/MailChecker.h"
#include "gui/preferences/FileChoice.h"
#include "gui/widgets/CQCoolButton.h"

namespace quorvel {
namespace {

using namespace mailpage;

const char* const kFirstAddressLabel = "&First E-mail Address:";
const char* const kSecondAddressLabel = "&Secondary E-mail Address:";
const char* const kMinutesLabel = "&Check for new mail every";
// The folder the program chooser opens in while no program is named.
const char* const kProgramsFolder = "/usr/bin/";

QLineEdit* lineField(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

QLineEdit* passwordField(QWidget* parent, const char* name) {
    QLineEdit* edit = lineField(parent, name);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QLabel* fieldLabel(QWidget* parent, const char* text, QWidget* buddy) {
    auto* label = new QLabel(QLatin1String(text), parent);
    label->setBuddy(buddy);
    return label;
}

CQCoolButton* pageButton(QWidget* parent, const char* name, const char* text) {
    auto* button = new CQCoolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(QLatin1String(text));
    button->setAutoDefault(false);
    return button;
}

}  // namespace

QEMail::QEMail(Profile& profile, MailChecker& checker, QWidget* parent)
    : PreferencesPage(QStringLiteral("E-mail"), parent),
      m_profile(profile),
      m_checker(checker),
      m_checkingToRestore(settings::EnableMailChecking.read(profile)) {
    setObjectName(QStringLiteral("emailPage"));
    createControls();
    const std::string address1 = settings::Pop3Server1.read(profile);
    const std::string address2 = settings::Pop3Server2.read(profile);
    m_address1->setText(toText(address1));
    m_password1->setText(toText(readMailPassword(profile, settings::Password1, address1, checker.keyring())));
    m_secondMailbox->setChecked(settings::Use2Pop3Servers.read(profile) == settings::kOn);
    m_address2->setText(toText(address2));
    m_password2->setText(toText(readMailPassword(profile, settings::Password2, address2, checker.keyring())));
    m_scrambledNote->setVisible(!keyringAnswers(checker.keyring()));
    m_checking->setChecked(m_checkingToRestore == settings::kOn);
    m_minutes->setValue(settings::MailCheckingTime.read(profile));
    m_sound->setChecked(settings::PlayMailSound.read(profile) == settings::kOn);
    m_program->setText(toText(settings::EMailProgram.read(profile)));
    // setText leaves the cursor at the end; moving it to 0 shows the beginning of long addresses
    // and paths instead.
    for (QLineEdit* field : {m_address1, m_address2, m_program})
        field->setCursorPosition(0);
    // Runs after the fields are filled, so the enabled states follow the loaded addresses; it may
    // untick a checking or second-mailbox box the profile had ticked, without writing that back.
    updateControls();
    layOut();
}

void QEMail::createControls() {
    m_address1 = lineField(this, "address1Edit");
    m_password1 = passwordField(this, "password1Edit");
    m_secondMailbox = checkBox("secondMailboxCheck", kSecondAddressLabel);
    m_address2 = lineField(this, "address2Edit");
    m_password2 = passwordField(this, "password2Edit");
    // Without a keyring the passwords stay in the profile, and the user should know how.
    m_scrambledNote = new QLabel(QString::fromLatin1(kScrambledNote), this);
    m_scrambledNote->setObjectName(QStringLiteral("scrambledNote"));
    m_scrambledNote->setWordWrap(true);
    m_checking = checkBox("mailCheckingCheck", kMinutesLabel);
    m_minutes = new QSpinBox(this);
    m_minutes->setObjectName(QStringLiteral("mailMinutesSpin"));
    // The spin box keeps typed values within these bounds, yet validate still checks its clean
    // text before anything is stored.
    m_minutes->setRange(kLowestMinutes, kHighestMinutes);
    m_sound = checkBox("mailSoundCheck", "&Play sound when new messages arrives");
    m_program = lineField(this, "mailProgramEdit");
    m_browseButton = pageButton(this, "mailProgramBrowseButton", "&Browse...");
    m_browseButton->setPicture(QIcon(QStringLiteral(":/buttons/browse.svg")));
    m_checkNowButton = pageButton(this, "checkNowButton", "C&heck Now!");

    // Address edits re-run the enable rules on every keystroke, so controls switch as soon as an
    // address becomes valid or stops being so.
    connect(m_address1, &QLineEdit::textChanged, this, &QEMail::updateControls);
    connect(m_address2, &QLineEdit::textChanged, this, &QEMail::updateControls);
    connect(m_checking, &QCheckBox::clicked, this, &QEMail::onCheckingClicked);
    connect(m_browseButton, &QPushButton::clicked, this, &QEMail::onBrowse);
    connect(m_checkNowButton, &QPushButton::clicked, this, &QEMail::onCheckNow);
}

void QEMail::layOut() {
    auto* grid = new QGridLayout(this);
    int row = 0;
    grid->addWidget(fieldLabel(this, kFirstAddressLabel, m_address1), row, 0);
    grid->addWidget(m_address1, row++, 1, 1, 3);
    grid->addWidget(fieldLabel(this, "Password:", m_password1), row, 0);
    grid->addWidget(m_password1, row++, 1, 1, 2);
    // Half a line of fixed blank space, scaled with the font, separates the first mailbox from the
    // second.
    grid->addItem(new QSpacerItem(0, fontMetrics().height() / 2, QSizePolicy::Minimum, QSizePolicy::Fixed), row++, 0);
    grid->addWidget(m_secondMailbox, row, 0);
    grid->addWidget(m_address2, row++, 1, 1, 3);
    grid->addWidget(fieldLabel(this, "Password:", m_password2), row, 0);
    grid->addWidget(m_password2, row++, 1, 1, 2);
    grid->addWidget(m_scrambledNote, row++, 0, 1, 4);
    grid->addItem(new QSpacerItem(0, fontMetrics().height() / 2, QSizePolicy::Minimum, QSizePolicy::Fixed), row++, 0);
    auto* period = new QHBoxLayout;
    period->addWidget(m_checking);
    period->addWidget(m_minutes);
    period->addWidget(new QLabel(QStringLiteral("minute(s)"), this));
    period->addStretch(1);
    grid->addLayout(period, row++, 0, 1, 4);
    grid->addWidget(m_sound, row++, 0, 1, 4);
    grid->addWidget(fieldLabel(this, "E-mail p&rogram:", m_program), row, 0);
    // The program field spans columns 1 and 2 and the browse button takes column 3, ending on the
    // same right edge as the address fields.
    grid->addWidget(m_program, row, 1, 1, 2);
    grid->addWidget(m_browseButton, row++, 3);
    // This empty stretching row takes the spare height, pushing the Check Now row to the bottom of
    // the page.
    grid->setRowStretch(row++, 1);
    auto* checkNow = new QHBoxLayout;
    checkNow->addStretch(1);
    checkNow->addWidget(m_checkNowButton);
    grid->addLayout(checkNow, row, 0, 1, 4);
    // Column 2 takes the spare width, so fields widen with the page while the label column stays
    // at its natural size.
    grid->setColumnStretch(2, 1);
    setTabStops({m_address1, m_password1, m_secondMailbox, m_address2, m_password2, m_checking, m_minutes, m_sound,
                 m_program, m_browseButton, m_checkNowButton});
    useProgramFonts();
    fitPath(*m_program);
}

void QEMail::updateControls() {
    const std::string address1 = toBytes(m_address1->text());
    const std::string address2 = toBytes(m_address2->text());
    // One call decides every enable and tick from the two address texts and the two boxes, so the
    // controls never disagree with each other; the ticks it returns can differ from the boxes'
    // current state and overwrite them.
    const MailPageControls controls =
        mailPageControls({address1, address2, m_checking->isChecked(), m_secondMailbox->isChecked()});
    m_password1->setEnabled(controls.password1);
    m_checking->setEnabled(controls.checkingBox);
    m_checking->setChecked(controls.checking);
    m_address2->setEnabled(controls.address2);
    m_password2->setEnabled(controls.password2);
    m_checkNowButton->setEnabled(controls.checkNow);
    m_minutes->setEnabled(controls.minutes);
    m_sound->setEnabled(controls.sound);
    m_secondMailbox->setEnabled(controls.secondMailboxBox);
    m_secondMailbox->setChecked(controls.secondMailbox);
}

void QEMail::onCheckingClicked() {
    // The next check reports every waiting message as new again.
    m_checker.counts().reset();
    // Written immediately rather than in write; cancel compares the profile with
    // m_checkingToRestore to undo it.
    settings::EnableMailChecking.write(m_profile, m_checking->isChecked() ? settings::kOn : settings::kOff);
    updateControls();
}

bool QEMail::toggleCheckingFromMenu() {
    // A disabled box cannot be clicked, and the caller learns so from false.
    if (!m_checking->isEnabled())
        return false;
    // click() flips the box and emits clicked, so onCheckingClicked writes the setting and resets
    // the counts; the restore value then moves to the new state, so Cancel does not undo a choice
    // made from the menu.
    m_checking->click();
    m_checkingToRestore = m_checking->isChecked() ? settings::kOn : settings::kOff;
    return true;
}

void QEMail::onBrowse() {
    const QString current = m_program->text().trimmed();
    // An existing file opens the chooser on itself; an empty or unknown entry opens it in the
    // programs folder.
    const QString proposed = QFileInfo(current).isFile() ? current : QLatin1String(kProgramsFolder);
    const std::optional<QString> chosen =
        chooseFile(this, {"mailProgramDialog", FileChoice::Mode::Open, QStringLiteral("All Files (*)"), {}, proposed});
    // A dismissed chooser returns nothing and leaves the field as it was.
    if (chosen)
        m_program->setText(*chosen);
}

void QEMail::onCheckNow() {
    MailCheckRequest request;
    const std::string address1 = toBytes(m_address1->text());
    // The request carries the unsaved field contents, while whether the server offered TLS before
    // is looked up in the profile by that address.
    request.first = {address1, toBytes(m_password1->text()), mailServerOfferedTls(m_profile, address1)};
    // The second login stays at its default unless the box is ticked.
    if (m_secondMailbox->isChecked()) {
        const std::string address2 = toBytes(m_address2->text());
        request.second = {address2, toBytes(m_password2->text()), mailServerOfferedTls(m_profile, address2)};
    }
    request.playSound = m_sound->isChecked();
    std::vector<std::string> withdrawn;
    {
        // The first dialog is destroyed at the end of this block, after its withdrawn list is
        // copied out, so it is gone before any question is asked.
        MailCheckDialog dialog(m_checker, request, this);
        AppMessageBox::execDialog(dialog);
        withdrawn = dialog.tlsWithdrawn();
    }
    // A server that took its offer of encryption back gets the password in the clear only
    // once the user has agreed to it, each time anew; the check then runs again.
    if (withdrawn.empty() || !agreeToSendUnencrypted(withdrawn))
        return;
    // forgetMailServerTls drops the profile's record of the offer; both slots are matched because
    // the same address may fill either one or both.
    for (const std::string& address : withdrawn) {
        forgetMailServerTls(m_profile, address);
        for (MailboxLogin* login : {&request.first, &request.second})
            if (login->address == address)
                login->tlsOffered = false;
    }
    // The second run's withdrawn list is not read, so one click of Check Now asks the user at most
    // once.
    MailCheckDialog again(m_checker, std::move(request), this);
    AppMessageBox::execDialog(again);
}

bool QEMail::agreeToSendUnencrypted(const std::vector<std::string>& addresses) {
    QString text;
    // Each address gets a paragraph of its own, and a single question closes them all.
    for (const std::string& address : addresses)
        text += QStringLiteral("The mail server of %1 offered encryption at an earlier check, but does not now: "
                               "someone between you and the server may have taken the offer out to read the "
                               "password.\n\n")
                    .arg(toText(address));
    text += QStringLiteral("Send the password unencrypted?");
    // Only an explicit Yes agrees; No is passed as the default answer.
    return AppMessageBox::show(this, text, {}, AppMessageBox::Icon::Warning, AppMessageBox::Buttons::YesNo,
                               AppMessageBox::Answer::No) == AppMessageBox::Answer::Yes;
}

bool QEMail::validate() {
    // cleanText drops the spin box's prefix and suffix; on a refusal the message names the label
    // and the allowed range.
    const preferences::NumberField minutes = checkMinutes(toBytes(m_minutes->cleanText()));
    if (minutes.check != preferences::NumberCheck::Valid) {
        refuse(m_minutes,
               toText(preferences::numberRefusal(kMinutesLabel, minutes.check, kLowestMinutes, kHighestMinutes)));
        return false;
    }
    // Both password fields are checked in page order, even a disabled one; the first that does not
    // fit is refused and the rest are not looked at.
    const struct {
        QLineEdit* field;
        const char* label;
    } passwords[] = {{m_password1, kFirstAddressLabel}, {m_password2, kSecondAddressLabel}};
    for (const auto& password : passwords) {
        if (!passwordFits(toBytes(password.field->text()))) {
            refuse(password.field, toText(passwordRefusal(password.label)));
            return false;
        }
    }
    // Kept only after every check has passed; write stores this value, not the spin box's.
    m_settledMinutes = minutes.value;
    return true;
}

bool QEMail::write(Profile& profile, QString* error) {
    const std::string address1 = toBytes(m_address1->text());
    const std::string address2 = toBytes(m_address2->text());
    SecretStore* keyring = m_checker.keyring();
    // The addresses as stored before this write, so forgetLeftMailboxes can tell which mailboxes
    // were left.
    const std::vector<std::string> before = {settings::Pop3Server1.read(profile), settings::Pop3Server2.read(profile)};
    // Both read before either is written: the mailboxes may have changed slots.
    const std::string tlsNote1 = keptTlsNote(profile, address1);
    const std::string tlsNote2 = keptTlsNote(profile, address2);
    // The passwords go in before the addresses they belong to, and each TLS note was read above
    // for its mailbox's new address, whichever slot it now takes.
    const bool written =
        SettingsWriter(profile, error)
            .put(settings::Password1, keepMailPassword(address1, toBytes(m_password1->text()), keyring))
            .put(settings::Password2, keepMailPassword(address2, toBytes(m_password2->text()), keyring))
            .put(settings::TlsMailbox1, tlsNote1)
            .put(settings::TlsMailbox2, tlsNote2)
            .put(settings::Pop3Server1, address1)
            .put(settings::Pop3Server2, address2)
            .put(settings::EnableMailChecking, m_checking->isChecked() ? settings::kOn : settings::kOff)
            .put(settings::MailCheckingTime, m_settledMinutes)
            .put(settings::Use2Pop3Servers,
                 storedSecondMailbox(m_secondMailbox->isChecked(), address2) ? settings::kOn : settings::kOff)
            .put(settings::PlayMailSound, m_sound->isChecked() ? settings::kOn : settings::kOff)
            .put(settings::EMailProgram, storedMailProgram(toBytes(m_program->text())))
            .ok();
    // Only once the new addresses are stored: until then the old ones still need theirs.
    if (written)
        forgetLeftMailboxes(before, {address1, address2}, keyring);
    // The passwords given up or moved leave no old copy in the store's files.
    profile.store().checkpoint();
    return written;
}

void QEMail::cancel() {
    // Writes only when the setting differs, so a box clicked on and then off again leaves nothing
    // to write.
    if (settings::EnableMailChecking.read(m_profile) != m_checkingToRestore)
        settings::EnableMailChecking.write(m_profile, m_checkingToRestore);
}

}  // namespace quorvel
