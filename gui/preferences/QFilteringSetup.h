#pragma once
// "Filtering": which arrivals are turned away (repeats, senders missing from the address
// book, messages with words from the word list) and whether they are logged, and where.
// The word list is edited here as it stands in its file, "KillFile.qrk" in the data folder.
#include <optional>

#include "core/platform/ReplacementFile.h"
#include "gui/preferences/PreferencesPage.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

namespace quorvel {

class CQCoolButton;
class QFilteringSetup : public PreferencesPage {
    Q_OBJECT
public:
    explicit QFilteringSetup(Profile& profile, QWidget* parent = nullptr);

    // The settings, then the word list file, exactly as the list field holds it with its
    // lines ended by CR LF and nothing added at its end: written beside the old list, which
    // it replaces in placeFiles().
    bool write(Profile& profile, QString* error) override;
    bool placeFiles(QString* error) override;

    // Picks the log file; it exists afterwards with what it held, or is not taken.
    void onBrowse();

private:
    void createControls();
    void layOut();

    QCheckBox* m_dontDuplicate = nullptr;
    QCheckBox* m_onlyKnowUsers = nullptr;
    QPlainTextEdit* m_wordList = nullptr;
    QCheckBox* m_saveDead = nullptr;
    QLineEdit* m_deadFileName = nullptr;
    CQCoolButton* m_browseButton = nullptr;
    std::optional<ReplacementFile> m_newWordList;  // written, not yet in place
};

}  // namespace quorvel
