#pragma once
// The Interface page's history controls: "Keep a history", "Forget messages older than N
// days" (unchecked: never) and "Clear history...", which asks first and then empties the
// history file at once.
#include <QWidget>

class QCheckBox;
class QPushButton;
class QSpinBox;

namespace quorvel {

class Profile;
class SettingsWriter;

class HistorySettings final : public QWidget {
    Q_OBJECT

public:
    // The days proposed when the user first ticks "Forget messages older than".
    static constexpr int kProposedDays = 90;

    HistorySettings(const Profile& profile, QWidget* parent);

    void write(SettingsWriter& writer) const;
    // Forgets at once what the age limit now set leaves out, so the user need not restart
    // for it. False when the history could not be trimmed; error then says why.
    bool applyAgeLimit(QString* error) const;
    // Asks, then removes every message from the history file.
    void clearHistory();

    QCheckBox* keepBox() const { return m_keep; }
    QCheckBox* forgetBox() const { return m_forget; }
    QSpinBox* daysBox() const { return m_days; }
    QPushButton* clearButton() const { return m_clear; }

private:
    void updateStates();
    int days() const;

    QCheckBox* m_keep = nullptr;
    QCheckBox* m_forget = nullptr;
    QSpinBox* m_days = nullptr;
    QPushButton* m_clear = nullptr;
};

}  // namespace quorvel
