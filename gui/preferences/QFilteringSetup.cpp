/*
 * Builds the Filtering page and loads it: the check boxes and log file name from the profile, the
 * word list from its file in the data folder. It writes them back in two steps. write() stores the
 * settings, then prepares the new word list as a ReplacementFile beside the old one; placeFiles()
 * commits it once the sheet's transaction has succeeded. A failure in either step becomes a
 * message naming the word list's path. The Browse button picks a log file and creates it, keeping
 * what it holds, before the name is taken.
 */
#include "gui/preferences/QFilteringSetup.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "core/destination/CopyFiles.h"
#include "core/messages/WordFilter.h"
#include "core/platform/FileAccess.h"
#include "core/platform/Paths.h"
#include "core/settings/PreferenceRules.h"
#include "core/settings/ProfileValues.h"
#include "gui/desktop/AppMessageBox.h"
#include "gui/desktop/TextConversion.h"
#include "gui/preferences/FileChoice.h"
#include "gui/widgets/CQCoolButton.h"

namespace quorvel {
namespace {

// The number of text lines the word list field is at least tall enough to show.
constexpr int kWordListLines = 4;

// Built anew on each call from the current data folder.
std::string wordListPath() { return dataFolderPath() + kWordListFileName; }

QString wordListError(const std::string& why) {
    return QStringLiteral("Unable to write the word list to file: ") + toText(wordListPath()) + QStringLiteral("\r\n") +
           toText(why);
}

}  // namespace

QFilteringSetup::QFilteringSetup(Profile& profile, QWidget* parent)
    : PreferencesPage(QStringLiteral("Filtering"), parent) {
    setObjectName(QStringLiteral("filteringPage"));
    createControls();
    m_onlyKnowUsers->setChecked(settings::OnlyKnowUsers.read(profile) != 0);
    m_dontDuplicate->setChecked(settings::DontDuplicate.read(profile) != 0);
    m_saveDead->setChecked(settings::SaveDead.read(profile) != 0);
    m_deadFileName->setText(toText(settings::readDeadFileName(profile)));
    m_deadFileName->setCursorPosition(0);
    // Each line of the file followed by a line end; a file that cannot be read is an empty list.
    m_wordList->setPlainText(toText(preferences::withLf(readCopyFile(wordListPath()).value_or(std::string()))));
    layOut();
}

void QFilteringSetup::createControls() {
    m_dontDuplicate = checkBox("dontDuplicateCheck", "&Don't display duplicated messages");
    m_onlyKnowUsers = checkBox("onlyKnowUsersCheck", "&Allow message receive only from Address Book-know users.");
    m_wordList = new QPlainTextEdit(this);
    m_wordList->setObjectName(QStringLiteral("wordListEdit"));
    // Tab moves to the next control instead of typing a tab into the list.
    m_wordList->setTabChangesFocus(true);
    m_saveDead = checkBox("saveDeadCheck", "&Save outfiltered message(s) to file: ");
    m_deadFileName = new QLineEdit(this);
    m_deadFileName->setObjectName(QStringLiteral("deadFileEdit"));
    m_browseButton = new CQCoolButton(this);
    m_browseButton->setObjectName(QStringLiteral("deadFileBrowseButton"));
    m_browseButton->setText(QStringLiteral("&Browse..."));
    m_browseButton->setPicture(QIcon(QStringLiteral(":/buttons/browse.svg")));
    // Not auto-default, so focusing it does not make it the dialog's default button.
    m_browseButton->setAutoDefault(false);
    connect(m_browseButton, &QPushButton::clicked, this, &QFilteringSetup::onBrowse);
}

void QFilteringSetup::layOut() {
    auto* explanation = new QLabel(
        QStringLiteral("Message with one or more words from following comma-separated list will not be displaed and "
                       "worry you. If you want to use this feature - just enter \"annoying\" words:"),
        this);
    explanation->setObjectName(QStringLiteral("wordListExplanation"));
    explanation->setWordWrap(true);
    explanation->setBuddy(m_wordList);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(titleLabel(QStringLiteral("Rules for message filtering"), "filteringTitle"));
    layout->addWidget(m_dontDuplicate);
    layout->addWidget(m_onlyKnowUsers);
    layout->addWidget(explanation);
    layout->addWidget(m_wordList, 1);
    layout->addWidget(m_saveDead);
    auto* log = new QHBoxLayout;
    log->addWidget(m_deadFileName, 1);
    log->addWidget(m_browseButton);
    layout->addLayout(log);
    // The same order as the layout, top to bottom, with the browse button after its field.
    setTabStops({m_dontDuplicate, m_onlyKnowUsers, m_wordList, m_saveDead, m_deadFileName, m_browseButton});
    useProgramFonts();
    // Run after useProgramFonts, so the width is measured in the font the field will show.
    fitPath(*m_deadFileName);
    const int margins = static_cast<int>(m_wordList->document()->documentMargin() * 2) + m_wordList->frameWidth() * 2;
    // Example: line spacing 16, document margin 4 and frame 1 give 16*4 + 8 + 2 = 74 pixels.
    m_wordList->setMinimumHeight(m_wordList->fontMetrics().lineSpacing() * kWordListLines + margins);
}

void QFilteringSetup::onBrowse() {
    // Save mode so a new log file can be named; the proposal is outfiltered.txt in the data
    // folder.
    const std::optional<QString> chosen =
        chooseFile(this, {"deadFileDialog", FileChoice::Mode::Save, QStringLiteral("Text Files (*.txt);;All Files (*)"),
                          QStringLiteral("txt"), toText(dataFolderPath()) + QStringLiteral("outfiltered.txt")});
    if (!chosen)
        return;
    std::string why;
    // The file is made to exist now, keeping anything it already holds, so a name that cannot be
    // created never reaches the field.
    if (!createWithoutTruncating(toBytes(*chosen), &why)) {
        AppMessageBox::show(this,
                            QStringLiteral("Unable to create file: ") + *chosen + QStringLiteral("\r\n") + toText(why),
                            {}, AppMessageBox::Icon::Warning);
        return;
    }
    // The field changes only once the file exists; a cancel or a failure leaves the old name.
    m_deadFileName->setText(*chosen);
}

bool QFilteringSetup::write(Profile& profile, QString* error) {
    // The chain stops at the first value the store refuses; ok() tells whether all four were
    // taken.
    const bool stored = SettingsWriter(profile, error)
                            .put(settings::OnlyKnowUsers, m_onlyKnowUsers->isChecked() ? 1 : 0)
                            .put(settings::SaveDead, m_saveDead->isChecked() ? 1 : 0)
                            .putString("Settings", settings::kDeadFileName, toBytes(m_deadFileName->text()))
                            .put(settings::DontDuplicate, m_dontDuplicate->isChecked() ? 1 : 0)
                            .ok();
    if (!stored)
        return false;
    // Written last: the settings above are undone when the list cannot be written.
    std::string why;
    // withCrLf turns the LF lines from typedText into CR LF for the file, and prepare writes it
    // beside the list, which stays as it is until commit.
    m_newWordList =
        ReplacementFile::prepare(wordListPath(), preferences::withCrLf(toBytes(typedText(*m_wordList))), &why);
    if (!m_newWordList) {
        if (error)
            *error = wordListError(why);
        return false;
    }
    return true;
}

bool QFilteringSetup::placeFiles(QString* error) {
    // Nothing prepared, because write did not run, failed or was already placed: nothing to do.
    if (!m_newWordList)
        return true;
    std::string why;
    const bool placed = m_newWordList->commit(&why);
    // Reset whether or not commit worked, so a second call cannot commit it again.
    m_newWordList.reset();
    if (!placed && error)
        *error = wordListError(why);
    return placed;
}

}  // namespace quorvel
