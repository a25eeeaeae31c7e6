#pragma once
// "Interface": what closing the window means, which confirmations and automatic moves the
// user wants, the arrival sound, whether messages are kept in files across restarts, and the
// message history (HistorySettings).
#include "gui/preferences/PreferencesPage.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;

namespace quorvel {

class CQCoolButton;
class HistorySettings;
class QInterfaceSetup : public PreferencesPage {
    Q_OBJECT
public:
    explicit QInterfaceSetup(Profile& profile, QWidget* parent = nullptr);

    bool write(Profile& profile, QString* error) override;
    bool placeFiles(QString* error) override;

    // Picks a sound file; a file that cannot be read is not taken.
    void onBrowse();

private:
    void createControls();
    void layOut();

    QButtonGroup* m_closeAsk = nullptr;  // ids: the "CloseAsk" values
    QCheckBox* m_displaySendOk = nullptr;
    QCheckBox* m_minOnDelLast = nullptr;
    QCheckBox* m_dontAutoLast = nullptr;
    QCheckBox* m_storeAndLoad = nullptr;
    QCheckBox* m_enableSound = nullptr;
    QLineEdit* m_soundFile = nullptr;
    CQCoolButton* m_browseButton = nullptr;
    HistorySettings* m_history = nullptr;
    // Desktop notifications for arrivals while the window is out of sight.
    QCheckBox* m_notifications = nullptr;
    QCheckBox* m_discovery = nullptr;  // "Find others on the network"
};

}  // namespace quorvel
