/*
 * Builds the Interface preferences page. The constructor makes the widgets, fills them from the
 * stored profile values, then lays them out, and write() stores them back through one
 * SettingsWriter. The close choices are radio buttons in a button group whose ids are the stored
 * values. The options are check boxes, and the arrival sound is a path field with a Browse button
 * that takes only files it can read. The history controls belong to a HistorySettings widget: the
 * page adds it to its layout and tab order, passes it the writer, and hands placeFiles() to its
 * age limit.
 */
#include "gui/preferences/QInterfaceSetup.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/platform/FileAccess.h"
#include "core/platform/Paths.h"
#include "core/settings/PreferenceRules.h"
#include "core/settings/ProfileValues.h"
#include "gui/desktop/AppMessageBox.h"
#include "gui/desktop/TextConversion.h"
#include "gui/preferences/FileChoice.h"
#include "gui/preferences/HistorySettings.h"
#include "gui/widgets/CQCoolButton.h"

namespace quorvel {
namespace {

// Used both as the check box text and as the label passed to showStored with the stored sound
// path, so both carry the same text, accelerator included.
const char* const kEnableSoundLabel = "&Play this sound when new message arrives:";

}  // namespace

QInterfaceSetup::QInterfaceSetup(Profile& profile, QWidget* parent)
    : PreferencesPage(QStringLiteral("Interface"), parent) {
    setObjectName(QStringLiteral("interfacePage"));
    // The widgets must exist before the reads below set them. m_history is made before layOut()
    // because layOut adds it and its controls to the layout and the tab order.
    createControls();
    m_history = new HistorySettings(profile, this);
    // The stored CloseAsk value picks the radio button by its id, which createControls assigns as
    // 0, 1, 2 in list order. The flags below are stored as integers, and any nonzero value means
    // checked.
    m_closeAsk->button(settings::CloseAsk.read(profile))->setChecked(true);
    m_displaySendOk->setChecked(settings::DisplaySendOK.read(profile) != 0);
    m_minOnDelLast->setChecked(settings::MinOnDelLast.read(profile) != 0);
    m_dontAutoLast->setChecked(settings::DontAutoLast.read(profile) != 0);
    m_storeAndLoad->setChecked(settings::StoreAndLoad.read(profile) != 0);
    m_enableSound->setChecked(settings::EnableSound.read(profile) != 0);
    // The stored path is read with a bound of kMaxLineLength and handed to showStored, together
    // with the sound option's label, instead of being set on the field directly.
    showStored(*m_soundFile, kEnableSoundLabel, settings::SoundFile.readBounded(profile, preferences::kMaxLineLength));
    m_notifications->setChecked(settings::Notifications.read(profile) != 0);
    m_discovery->setChecked(settings::Discovery.read(profile) != 0);
    layOut();
}

void QInterfaceSetup::createControls() {
    m_closeAsk = new QButtonGroup(this);
    const struct {
        const char* name;
        const char* text;
    } closeChoices[] = {{"closeAskRadio", "&Ask confirmation for close program"},
                        {"closeMinimizeRadio", "&Minimize window"},
                        {"closeWithoutPromptRadio", "&Close program without prompting"}};
    // Ids follow the array order, so "Minimize window" gets id 1. write() stores checkedId(), so
    // reordering this array changes what the stored values mean.
    int id = 0;
    for (const auto& choice : closeChoices) {
        auto* radio = new QRadioButton(QLatin1String(choice.text), this);
        radio->setObjectName(QLatin1String(choice.name));
        m_closeAsk->addButton(radio, id++);
    }
    m_displaySendOk = checkBox("displaySendOkCheck", "&Don't display 'OK' if sent successfully ");
    m_minOnDelLast = checkBox("minOnDelLastCheck", "Mi&nimize program when last message deleted");
    m_dontAutoLast = checkBox("dontAutoLastCheck", "Don't &go automatically to last received message");
    m_storeAndLoad = checkBox("storeAndLoadCheck", "Use files to automatically saving and restoring messages ");
    m_enableSound = checkBox("enableSoundCheck", kEnableSoundLabel);
    m_soundFile = new QLineEdit(this);
    m_soundFile->setObjectName(QStringLiteral("soundFileEdit"));
    m_browseButton = new CQCoolButton(this);
    m_browseButton->setObjectName(QStringLiteral("soundBrowseButton"));
    m_browseButton->setText(QStringLiteral("&Browse..."));
    m_browseButton->setPicture(QIcon(QStringLiteral(":/buttons/browse.svg")));
    // Not auto-default, so the button does not become the one Enter presses when it has the focus.
    m_browseButton->setAutoDefault(false);
    connect(m_browseButton, &QPushButton::clicked, this, &QInterfaceSetup::onBrowse);
    m_notifications = checkBox("notificationsCheck", "&Show desktop notifications");
    m_discovery = checkBox("discoveryCheck", "&Find others on the network");
    m_discovery->setToolTip(QStringLiteral("Answer other copies that look for this one, and announce it"));
}

void QInterfaceSetup::layOut() {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(titleLabel(QStringLiteral("When you press close program button:"), "closeTitle"));
    for (QAbstractButton* radio : m_closeAsk->buttons())
        layout->addWidget(radio);
    // Half a line of the current font separates the groups; with a 16 px line that is 8 px.
    layout->addSpacing(fontMetrics().height() / 2);
    for (QCheckBox* box : {m_displaySendOk, m_minOnDelLast, m_dontAutoLast, m_storeAndLoad, m_enableSound})
        layout->addWidget(box);
    auto* sound = new QHBoxLayout;
    sound->addWidget(m_soundFile, 1);
    sound->addWidget(m_browseButton);
    layout->addLayout(sound);
    // overlongNotice() gives a label only when it has one to show; otherwise nothing is added
    // here.
    if (QLabel* notice = overlongNotice())
        layout->addWidget(notice);
    layout->addWidget(m_notifications);
    layout->addWidget(m_discovery);
    layout->addSpacing(fontMetrics().height() / 2);
    layout->addWidget(m_history);
    layout->addStretch(1);
    const QList<QAbstractButton*> radios = m_closeAsk->buttons();
    // Indexes 0 to 2 are the three radios from createControls, in their order. This list sets the
    // Tab order, with the history controls last.
    setTabStops({radios[0], radios[1], radios[2], m_displaySendOk, m_minOnDelLast, m_dontAutoLast, m_storeAndLoad,
                 m_enableSound, m_soundFile, m_browseButton, m_notifications, m_discovery, m_history->keepBox(),
                 m_history->forgetBox(), m_history->daysBox(), m_history->clearButton()});
    useProgramFonts();
    fitPath(*m_soundFile);
}

void QInterfaceSetup::onBrowse() {
    // The sound named in the field is proposed when it is there; else the program's own.
    QString proposed = m_soundFile->text();
    if (!QFileInfo(proposed).isFile())
        proposed = toText(dataFolderPath()) + QStringLiteral("receive.wav");
    const std::optional<QString> chosen =
        chooseFile(this, {"soundFileDialog", FileChoice::Mode::Open, QStringLiteral("Sound Files (*.wav)"),
                          QStringLiteral("wav"), proposed});
    // A cancelled dialog leaves the field unchanged.
    if (!chosen)
        return;
    std::string why;
    // The chosen file is checked for reading before it is taken. On failure the box shows the
    // chosen path and canReadFile's reason on the next line, and the field keeps its old text.
    if (!canReadFile(toBytes(*chosen), &why)) {
        AppMessageBox::show(
            this, QStringLiteral("Unable to open sound file: ") + *chosen + QStringLiteral("\r\n") + toText(why), {},
            AppMessageBox::Icon::Warning);
        return;
    }
    m_soundFile->setText(*chosen);
}

bool QInterfaceSetup::write(Profile& profile, QString* error) {
    SettingsWriter writer(profile, error);
    // Each check box is stored as 1 or 0, and CloseAsk is the checked radio's id from
    // createControls.
    writer.put(settings::CloseAsk, m_closeAsk->checkedId())
        .put(settings::DisplaySendOK, m_displaySendOk->isChecked() ? 1 : 0)
        .put(settings::MinOnDelLast, m_minOnDelLast->isChecked() ? 1 : 0)
        .put(settings::DontAutoLast, m_dontAutoLast->isChecked() ? 1 : 0)
        .put(settings::SoundFile, toBytes(m_soundFile->text()))
        .put(settings::EnableSound, m_enableSound->isChecked() ? 1 : 0)
        .put(settings::StoreAndLoad, m_storeAndLoad->isChecked() ? 1 : 0)
        .put(settings::Notifications, m_notifications->isChecked() ? 1 : 0)
        .put(settings::Discovery, m_discovery->isChecked() ? 1 : 0);
    // The history settings go into the same writer, so the result below is the writer's state
    // after both the page and the history have written.
    m_history->write(writer);
    return writer.ok();
}

// Runs the history's age limit; its result and error become the page's.
bool QInterfaceSetup::placeFiles(QString* error) { return m_history->applyAgeLimit(error); }

}  // namespace quorvel
