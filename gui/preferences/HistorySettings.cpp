/*
 * Shows and edits a profile's history settings and acts on the history file directly:
 * applyAgeLimit trims it to the days now set, and clearHistory empties it after asking. The days
 * box shows the stored limit, or kProposedDays when the stored value is 0 or less. write() stores
 * 0 days whenever "Forget" is unchecked. Both file actions go through existingHistory, which opens
 * the file only when it exists and hands it out only when it is writable.
 */
#include "gui/preferences/HistorySettings.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/history/HistoryStore.h"
#include "core/platform/Clock.h"
#include "core/settings/ProfileValues.h"
#include "gui/desktop/AppMessageBox.h"
#include "gui/desktop/TextConversion.h"
#include "gui/preferences/PreferencesPage.h"

namespace quorvel {
namespace {

// The history file, opened only where there is one: neither trimming nor clearing makes a
// history where none is kept. Null with error empty when there is none.
std::unique_ptr<HistoryStore> existingHistory(std::string* error) {
    const std::string path = HistoryStore::defaultPath();
    // No file gives null with error untouched, which callers read as nothing to do.
    if (!HistoryStore::exists(path))
        return nullptr;
    HistoryOpening opening = HistoryStore::open(path);
    if (!opening.store)
        *error = opening.error;
    else if (opening.store->readOnly())
        *error = opening.readOnlyNote;
    // A read-only store also comes back as null, with its note in error, so callers never change a
    // file opened read-only.
    return opening.store && !opening.store->readOnly() ? std::move(opening.store) : nullptr;
}

}  // namespace

HistorySettings::HistorySettings(const Profile& profile, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("historySettings"));
    m_keep = new QCheckBox(QStringLiteral("Keep a &history"), this);
    m_keep->setObjectName(QStringLiteral("keepHistoryCheck"));
    m_forget = new QCheckBox(QStringLiteral("&Forget messages older than"), this);
    m_forget->setObjectName(QStringLiteral("forgetHistoryCheck"));
    m_days = new QSpinBox(this);
    m_days->setObjectName(QStringLiteral("historyDaysSpin"));
    // The lowest value is 1 because 0 is how "never forget" is stored, and the unchecked box
    // stands for that instead.
    m_days->setRange(1, settings::HistoryDays.highest);
    m_clear = new QPushButton(QStringLiteral("C&lear history..."), this);
    m_clear->setObjectName(QStringLiteral("clearHistoryButton"));
    m_clear->setAutoDefault(false);

    m_keep->setChecked(settings::KeepHistory.read(profile) != 0);
    const int stored = settings::HistoryDays.read(profile);
    m_forget->setChecked(stored > 0);
    // Example: a stored 0 leaves Forget unchecked and the box at 90, so ticking it proposes 90
    // days.
    m_days->setValue(stored > 0 ? stored : kProposedDays);

    auto* age = new QHBoxLayout;
    age->setContentsMargins(0, 0, 0, 0);
    age->addWidget(m_forget);
    age->addWidget(m_days);
    age->addWidget(new QLabel(QStringLiteral("days"), this));
    age->addStretch(1);
    age->addWidget(m_clear);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_keep);
    layout->addLayout(age);

    connect(m_keep, &QCheckBox::toggled, this, &HistorySettings::updateStates);
    connect(m_forget, &QCheckBox::toggled, this, &HistorySettings::updateStates);
    connect(m_clear, &QPushButton::clicked, this, &HistorySettings::clearHistory);
    // Sets the days box's state for the values just loaded; the signals cover only later toggles.
    updateStates();
}

void HistorySettings::updateStates() { m_days->setEnabled(m_forget->isChecked()); }

// 0 whenever Forget is unchecked, whatever the box shows.
int HistorySettings::days() const { return m_forget->isChecked() ? m_days->value() : 0; }

void HistorySettings::write(SettingsWriter& writer) const {
    writer.put(settings::KeepHistory, m_keep->isChecked() ? 1 : 0).put(settings::HistoryDays, days());
}

bool HistorySettings::applyAgeLimit(QString* error) const {
    // No limit means nothing to trim, and no file is opened.
    if (days() == 0)
        return true;
    std::string why;
    const std::unique_ptr<HistoryStore> store = existingHistory(&why);
    if (store) {
        // The age in days is measured back from the wall clock time the system clock gives now.
        const HistoryResult<std::int64_t> forgotten = store->forgetOlderThan(days(), SystemClock::instance().wallMs());
        // why is empty before this, because existingHistory only fills it when no store comes
        // back; afterwards it holds the trim's own error, if any.
        why = forgotten.error;
    }
    // The text is handed out only when the caller gave a place for it; the result does not depend
    // on that.
    if (!why.empty() && error)
        *error = toText(why);
    // True also when there is no history file, since nothing needed trimming.
    return why.empty();
}

void HistorySettings::clearHistory() {
    const auto answer =
        AppMessageBox::show(this, QStringLiteral("Remove every message from the history? This cannot be undone."),
                            QStringLiteral("Clear history"), AppMessageBox::Icon::Question,
                            AppMessageBox::Buttons::YesNo, AppMessageBox::Answer::No);
    // No is the default answer, so Enter keeps the history.
    if (answer != AppMessageBox::Answer::Yes)
        return;
    std::string why;
    // Without a file there is nothing to clear; a file that could not be opened, or is read-only,
    // leaves its reason in why.
    if (const std::unique_ptr<HistoryStore> store = existingHistory(&why))
        why = store->clear();
    // An empty why means there is nothing to report.
    if (!why.empty())
        AppMessageBox::show(this, toText(why), {}, AppMessageBox::Icon::Warning);
}

}  // namespace quorvel
