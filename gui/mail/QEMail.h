#pragma once
// "E-mail": the mailboxes to watch (one or two, user@server[:port] with a password), how
// often the timer checks them, the sound for new mail, the e-mail program that "Read Mail"
// starts, and "C&heck Now!" to check at once with what the fields hold.
//
// Controls follow the addresses: without a valid first address nothing else can be set
// and checking is off; the second mailbox can be ticked only with a valid second address.
// The passwords go into the desktop's keyring where one answers; otherwise the profile keeps
// them scrambled, and the page says so.
//
// The checking box takes effect at once (its setting is written when clicked, and the
// counts of the last checks start again); Cancel puts back the value it had before.
#include <string>
#include <vector>

#include "gui/preferences/PreferencesPage.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace quorvel {

class CQCoolButton;
class MailChecker;

class QEMail : public PreferencesPage {
    Q_OBJECT
public:
    static constexpr const char* kScrambledNote =
        "No keyring is running: passwords are stored scrambled, not encrypted.";

    QEMail(Profile& profile, MailChecker& checker, QWidget* parent = nullptr);

    bool validate() override;
    bool write(Profile& profile, QString* error) override;
    void cancel() override;

    // The checking box as the user clicks it: flips, counts start again, written at once.
    void onCheckingClicked();
    // The mail icons' checking command while the page is open: the box flips as if clicked,
    // and Cancel keeps what the command chose. False when the box cannot be used.
    bool toggleCheckingFromMenu();
    void onBrowse();
    // Checks the mailboxes the fields name, in the progress window. A mailbox whose server
    // offered STLS before and no longer does gets its password only once the user agrees,
    // and is then checked again.
    void onCheckNow();

private:
    void createControls();
    void layOut();
    // Brings every control in line with the addresses and the check boxes.
    void updateControls();
    // Asks whether the passwords of the mailboxes at addresses, whose servers no longer
    // offer encryption, may go out unencrypted.
    bool agreeToSendUnencrypted(const std::vector<std::string>& addresses);

    Profile& m_profile;
    MailChecker& m_checker;
    int m_checkingToRestore;   // what Cancel writes back
    int m_settledMinutes = 0;  // settled by validate()

    QLineEdit* m_address1 = nullptr;
    QLineEdit* m_password1 = nullptr;
    QCheckBox* m_secondMailbox = nullptr;
    QLineEdit* m_address2 = nullptr;
    QLineEdit* m_password2 = nullptr;
    QLabel* m_scrambledNote = nullptr;  // shown while no keyring answers
    QCheckBox* m_checking = nullptr;
    QSpinBox* m_minutes = nullptr;
    QCheckBox* m_sound = nullptr;
    QLineEdit* m_program = nullptr;
    CQCoolButton* m_browseButton = nullptr;
    CQCoolButton* m_checkNowButton = nullptr;
};

}  // namespace quorvel
