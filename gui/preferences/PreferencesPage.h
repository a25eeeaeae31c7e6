#pragma once
// One page of the Preferences sheet. A page reads its settings when it is built and writes
// them when the sheet is closed with OK, but only if it was shown at least once: a page the
// user never looked at leaves what is stored untouched.
//
// OK runs in three rounds over the pages that were shown: validate() every page (a refusal
// keeps the sheet open on that page), then confirm() (questions such as a port change),
// then write() all of them as one transaction of the settings store, and once the store
// has taken them, placeFiles() on each.
#include <initializer_list>
#include <string>

#include <QString>
#include <QWidget>

#include "core/settings/Setting.h"

class QCheckBox;
class QPlainTextEdit;
class QLabel;
class QLineEdit;

namespace quorvel {

class Profile;

// Writes a page's values in order and stops at the first one the store does not take,
// saying which one it was.
class SettingsWriter {
public:
    SettingsWriter(Profile& profile, QString* error) : m_profile(profile), m_error(error) {}

    SettingsWriter& put(const IntSetting& setting, int value);
    SettingsWriter& put(const StringSetting& setting, const std::string& value);
    SettingsWriter& putString(const char* section, const char* name, const std::string& value);
    bool ok() const { return m_ok; }

private:
    SettingsWriter& took(bool written, const char* name);

    Profile& m_profile;
    QString* m_error;
    bool m_ok = true;
};

class PreferencesPage : public QWidget {
    Q_OBJECT
public:
    PreferencesPage(const QString& title, QWidget* parent = nullptr);

    const QString& title() const { return m_title; }
    // Whether the user has seen the page since the sheet opened.
    bool wasShown() const { return m_shown; }

    // Checks what the user typed. False after telling the user which field is wrong and
    // why; the focus is then in that field.
    virtual bool validate() { return true; }
    // Settles what write() will store, asking the user where a change needs confirming.
    virtual void confirm() {}
    // Stores the page's values. False when one was not taken; error then says what failed.
    virtual bool write(Profile& profile, QString* error) = 0;
    // The settings are stored: files that write() prepared beside the ones they replace take
    // their place now, so that settings undone never leave a file changed. False when one
    // could not; error then says which.
    virtual bool placeFiles(QString* /*error*/) { return true; }
    // The sheet was closed without OK: undoes what the page stored while it was open.
    virtual void cancel() {}

signals:
    // The page has something to show the user (a refused field): it wants to be in front.
    void activationWanted();

protected:
    void showEvent(QShowEvent* event) override;

    // Tells the user why the value of field is refused, and puts the focus there.
    void refuse(QWidget* field, const QString& text);
    // A section title in the program's bold font.
    QLabel* titleLabel(const QString& text, const char* objectName);
    // What a text field of several lines holds, character for character, lines ended by LF.
    static QString typedText(const QPlainTextEdit& edit);
    QCheckBox* checkBox(const char* objectName, const char* text);
    // Shows a stored text in field, as much of it as the field holds (the limit it was read
    // with, and the field's own); when that is not all of it, the page says so in its notice,
    // naming the field by label.
    void showStored(QLineEdit& field, const char* label, const BoundedText& stored);
    void showStored(QPlainTextEdit& field, const char* label, const BoundedText& stored);
    // The page's notice of stored texts cut for showing; null while there is none. The
    // page puts it into its layout.
    QLabel* overlongNotice() const { return m_overlongNotice; }
    // Makes a path field wide enough for the path it shows, up to a long one, so that the
    // file's name at its end can be read.
    static void fitPath(QLineEdit& field);
    // The program's regular font on every control of the page but the titles.
    void useProgramFonts();
    // Tab visits the controls in this order: as they stand on the page, rows top to bottom,
    // each left to right.
    static void setTabStops(std::initializer_list<QWidget*> stops);

private:
    void sayCut(const char* label, std::size_t storedCharacters, std::size_t shownCharacters);

    QString m_title;
    bool m_shown = false;
    QLabel* m_overlongNotice = nullptr;
};

}  // namespace quorvel
