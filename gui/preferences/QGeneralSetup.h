#pragma once
// "General": who the user is (full name, system name, signature) and the network settings
// (the port this copy listens on and that addresses without one are sent to, a send's time
// budget), with presets for them, and this machine's address to tell others.
#include "gui/preferences/PreferencesPage.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace quorvel {

class QGeneralSetup : public PreferencesPage {
    Q_OBJECT
public:
    explicit QGeneralSetup(Profile& profile, QWidget* parent = nullptr);

    bool validate() override;
    // A new port may cut this copy off from its peers: the user confirms it, or the port
    // field goes back to the stored port.
    void confirm() override;
    bool write(Profile& profile, QString* error) override;

    void onDefault();
    void onLan();
    void onInternet();

private:
    void createControls();
    void layOut();
    void updatePortPreset();
    void updateDelayPresets();
    // Shows value in field, ready to be typed over.
    static void presetField(QLineEdit* field, int value);

    int m_storedPort;
    int m_settledPort = 0;  // settled by validate()
    int m_nDelay = 0;       // settled by validate()
    bool m_writePort = false;
    std::string m_settledSignature;  // as stored, settled by validate()

    QLineEdit* m_fullName = nullptr;
    QLineEdit* m_systemName = nullptr;
    QPlainTextEdit* m_signature = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_delay = nullptr;
    QLineEdit* m_address = nullptr;
    QPushButton* m_defaultButton = nullptr;
    QPushButton* m_lanButton = nullptr;
    QPushButton* m_internetButton = nullptr;
};

}  // namespace quorvel
