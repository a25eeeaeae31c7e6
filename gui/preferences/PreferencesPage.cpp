/*
 * Holds the machinery the preference pages share. SettingsWriter chains puts into a profile and
 * stops at the first value the store refuses. PreferencesPage offers helpers for showing stored
 * text, refusing a field, fonts, path widths and tab order. A page counts as shown from its first
 * show event, which the sheet checks before its rounds. Texts cut for display are gathered in one
 * notice label, made on the first cut and extended by a line per field.
 */
#include "gui/preferences/PreferencesPage.h"

#include <algorithm>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>

#include "core/platform/ProfileStore.h"
#include "core/settings/PreferenceRules.h"
#include "gui/desktop/AppMessageBox.h"
#include "gui/desktop/ProgramFonts.h"
#include "gui/desktop/TextConversion.h"

namespace quorvel {
namespace {

constexpr const char* kTitleProperty = "preferencesTitle";
// The widest path, in average characters, that fitPath makes room for.
constexpr int kLongPathCharacters = 64;

}  // namespace

SettingsWriter& SettingsWriter::put(const IntSetting& setting, int value) {
    // After a failure each put is skipped, so the first refused name stays in the error and no
    // later value is written.
    return m_ok ? took(setting.write(m_profile, value), setting.name) : *this;
}

SettingsWriter& SettingsWriter::put(const StringSetting& setting, const std::string& value) {
    return m_ok ? took(setting.write(m_profile, value), setting.name) : *this;
}

SettingsWriter& SettingsWriter::putString(const char* section, const char* name, const std::string& value) {
    return m_ok ? took(m_profile.writeString(section, name, value), name) : *this;
}

SettingsWriter& SettingsWriter::took(bool written, const char* name) {
    // This only ever sets m_ok to false, since took is reached only while m_ok is true.
    m_ok = written;
    if (!written && m_error)
        *m_error = QStringLiteral("The settings store did not take \"%1\":\r\n%2")
                       .arg(QLatin1String(name), toText(m_profile.store().path()));
    return *this;
}

PreferencesPage::PreferencesPage(const QString& title, QWidget* parent) : QWidget(parent), m_title(title) {}

void PreferencesPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Set once and never cleared, so hiding the page again does not undo it.
    m_shown = true;
}

void PreferencesPage::refuse(QWidget* field, const QString& text) {
    // Emitted first so the page is in front before the message box appears over it.
    emit activationWanted();
    AppMessageBox::show(this, text, {}, AppMessageBox::Icon::Warning);
    field->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->selectAll();
    else if (auto* lines = qobject_cast<QPlainTextEdit*>(field))
        lines->selectAll();
}

QLabel* PreferencesPage::titleLabel(const QString& text, const char* objectName) {
    auto* label = new QLabel(text, this);
    label->setObjectName(QLatin1String(objectName));
    // Marks the label for useProgramFonts, which gives it the bold font.
    label->setProperty(kTitleProperty, true);
    return label;
}

// The document's raw text: plain text would turn non-breaking spaces into blanks.
QString PreferencesPage::typedText(const QPlainTextEdit& edit) {
    QString text = edit.document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

void PreferencesPage::showStored(QLineEdit& field, const char* label, const BoundedText& stored) {
    const QString text = toText(stored.text);
    // The field's own cap, so setText drops whatever goes beyond it.
    field.setMaxLength(static_cast<int>(preferences::kMaxLineLength));
    field.setText(text);
    // Puts the start of the text in view rather than its end.
    field.setCursorPosition(0);
    // The field counts in its own units and may take less than was read for it.
    if (stored.cut || field.text() != text)
        sayCut(label, stored.storedCharacters, static_cast<std::size_t>(field.text().size()));
}

void PreferencesPage::showStored(QPlainTextEdit& field, const char* label, const BoundedText& stored) {
    field.setPlainText(toText(preferences::withLf(stored.text)));
    if (stored.cut)
        sayCut(label, stored.storedCharacters, characterCount(stored.text));
}

void PreferencesPage::sayCut(const char* label, std::size_t storedCharacters, std::size_t shownCharacters) {
    // Made on the first cut only, so a page with nothing cut has no notice and overlongNotice()
    // stays null for its layout.
    if (!m_overlongNotice) {
        m_overlongNotice = new QLabel(this);
        m_overlongNotice->setObjectName(QStringLiteral("overlongNotice"));
        m_overlongNotice->setWordWrap(true);
        // Plain text, so a label or stored value is never read as markup.
        m_overlongNotice->setTextFormat(Qt::PlainText);
    }
    const QString line = toText(preferences::overlongNotice(label, storedCharacters, shownCharacters));
    // One line per cut field, in the order the fields were shown.
    m_overlongNotice->setText(m_overlongNotice->text().isEmpty() ? line : m_overlongNotice->text() + u'\n' + line);
}

QCheckBox* PreferencesPage::checkBox(const char* objectName, const char* text) {
    auto* box = new QCheckBox(QLatin1String(text), this);
    box->setObjectName(QLatin1String(objectName));
    return box;
}

void PreferencesPage::fitPath(QLineEdit& field) {
    const QFontMetrics metrics = field.fontMetrics();
    // Example: with an average width of 7 and a path 600 wide, text is min(600, 7*64 = 448) = 448,
    // and the field asks for 448 + 14 = 462 unless its size hint is wider.
    const int text =
        std::min(metrics.horizontalAdvance(field.text()), metrics.averageCharWidth() * kLongPathCharacters);
    // The field's frame and inner margins take about two characters.
    field.setMinimumWidth(std::max(field.minimumSizeHint().width(), text + metrics.averageCharWidth() * 2));
}

// The fonts are the ones the main view made for the whole program; before a view has been
// shown they are the desktop's own.
void PreferencesPage::useProgramFonts() {
    QFont bold = ProgramFonts::bold();
    // Set on the copy so the titles are bold whatever ProgramFonts::bold() holds.
    bold.setBold(true);
    // Every descendant widget, including ones nested inside other controls, gets a font.
    for (QWidget* control : findChildren<QWidget*>())
        control->setFont(control->property(kTitleProperty).toBool() ? bold : ProgramFonts::regular());
}

void PreferencesPage::setTabStops(std::initializer_list<QWidget*> stops) {
    QWidget* previous = nullptr;
    for (QWidget* stop : stops) {
        // Links neighbours in pairs: {a, b, c} sets a to b and b to c, and a list of one or none
        // changes nothing.
        if (previous)
            QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
}

}  // namespace quorvel
