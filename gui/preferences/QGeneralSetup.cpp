/*
 * Builds the General page: user name, system name, signature, TCP port, delay and a read-only
 * field of local addresses, with preset buttons for the port and the delay. The stored port is
 * kept from construction so that confirm() can tell whether the user changed it. On OK, validate()
 * settles the signature, port and delay into members. confirm() then asks before a port change and
 * decides whether the port is written at all, and write() stores the settled values. The three
 * must run in that order, since write() uses only what the other two left. The preset buttons
 * follow the fields' text through the rules in PreferenceRules.
 */
#include "gui/preferences/QGeneralSetup.h"

#include <algorithm>

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpacerItem>

#include "core/platform/LocalAddress.h"
#include "core/settings/PreferenceRules.h"
#include "core/settings/ProfileValues.h"
#include "gui/desktop/AppMessageBox.h"
#include "gui/desktop/FontScale.h"
#include "gui/desktop/TextConversion.h"

namespace quorvel {
namespace {

using namespace preferences;

const char* const kFullNameLabel = "&Your Full Name:";
const char* const kSystemNameLabel = "Y&our System Name:";
const char* const kSignatureLabel = "Your &AutoSignature:";
const char* const kPortLabel = "&TCP/IP Port:";
const char* const kDelayLabel = "&Delay, ms:";
const char* const kAddressLabel = "Your I&P Address:";

// Scaled by fontscale::width for the desktop in use, this is the least width of the port and delay
// fields.
constexpr int kNumberFieldWidth = 60;  // on the reference desktop
// The number of signature lines the field is sized to show.
constexpr int kSignatureLines = 3;

QLineEdit* lineField(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

QPushButton* presetButton(QWidget* parent, const char* name, const char* text) {
    auto* button = new QPushButton(QLatin1String(text), parent);
    button->setObjectName(QLatin1String(name));
    // Not auto-default, so focusing a preset does not make it the dialog's default button.
    button->setAutoDefault(false);
    return button;
}

QLabel* fieldLabel(QWidget* parent, const char* text, QWidget* buddy) {
    auto* label = new QLabel(QLatin1String(text), parent);
    label->setBuddy(buddy);
    return label;
}

}  // namespace

QGeneralSetup::QGeneralSetup(Profile& profile, QWidget* parent)
    : PreferencesPage(QStringLiteral("General"), parent), m_storedPort(settings::TcpPort.read(profile)) {
    setObjectName(QStringLiteral("generalPage"));
    createControls();
    // A hand-edited store may hold more than the fields take: they show what they hold.
    showStored(*m_fullName, kFullNameLabel, settings::FullName.readBounded(profile, kMaxLineLength));
    showStored(*m_systemName, kSystemNameLabel, settings::SystemName.readBounded(profile, kMaxLineLength));
    // The signature is read with its own limit, kMaxSignatureLength.
    showStored(*m_signature, kSignatureLabel, settings::Signature.readBounded(profile, kMaxSignatureLength));
    m_port->setText(QString::number(m_storedPort));
    m_delay->setText(QString::number(settings::Delay.read(profile)));
    // Read-only; filled from the machine's local addresses and never written.
    m_address->setText(toText(localAddresses()));
    for (QLineEdit* field : {m_port, m_delay, m_address})
        field->setCursorPosition(0);
    layOut();
}

void QGeneralSetup::createControls() {
    m_fullName = lineField(this, "fullNameEdit");
    m_systemName = lineField(this, "systemNameEdit");
    m_signature = new QPlainTextEdit(this);
    m_signature->setObjectName(QStringLiteral("signatureEdit"));
    // Tab moves to the next control instead of typing a tab into the signature.
    m_signature->setTabChangesFocus(true);
    m_port = lineField(this, "portEdit");
    m_delay = lineField(this, "delayEdit");
    m_address = lineField(this, "ipAddressEdit");
    m_address->setReadOnly(true);
    m_defaultButton = presetButton(this, "defaultPortButton", "D&efault");
    m_lanButton = presetButton(this, "lanButton", "&LAN");
    m_internetButton = presetButton(this, "internetButton", "&Internet");

    // The connections are made before the constructor fills the fields, so the presets already
    // follow the loaded values.
    connect(m_port, &QLineEdit::textChanged, this, &QGeneralSetup::updatePortPreset);
    connect(m_delay, &QLineEdit::textChanged, this, &QGeneralSetup::updateDelayPresets);
    connect(m_defaultButton, &QPushButton::clicked, this, &QGeneralSetup::onDefault);
    connect(m_lanButton, &QPushButton::clicked, this, &QGeneralSetup::onLan);
    connect(m_internetButton, &QPushButton::clicked, this, &QGeneralSetup::onInternet);
}

void QGeneralSetup::layOut() {
    auto* grid = new QGridLayout(this);
    grid->addWidget(titleLabel(QStringLiteral("User Information"), "userInformationTitle"), 0, 0, 1, 4);
    grid->addWidget(fieldLabel(this, kFullNameLabel, m_fullName), 1, 0);
    grid->addWidget(m_fullName, 1, 1, 1, 3);
    grid->addWidget(fieldLabel(this, kSystemNameLabel, m_systemName), 2, 0);
    grid->addWidget(m_systemName, 2, 1, 1, 3);
    grid->addWidget(fieldLabel(this, kSignatureLabel, m_signature), 3, 0, Qt::AlignTop);
    grid->addWidget(m_signature, 3, 1, 1, 3);
    // A gap of 8, scaled for the desktop, between the two sections.
    grid->addItem(new QSpacerItem(0, fontscale::height(8), QSizePolicy::Minimum, QSizePolicy::Fixed), 4, 0);
    grid->addWidget(titleLabel(QStringLiteral("Network Settings"), "networkSettingsTitle"), 5, 0, 1, 4);
    grid->addWidget(fieldLabel(this, kPortLabel, m_port), 6, 0);
    grid->addWidget(m_port, 6, 1);
    grid->addWidget(m_defaultButton, 6, 2);
    grid->addWidget(fieldLabel(this, kDelayLabel, m_delay), 7, 0);
    grid->addWidget(m_delay, 7, 1);
    grid->addWidget(m_lanButton, 7, 2);
    grid->addWidget(m_internetButton, 7, 3);
    grid->addWidget(fieldLabel(this, kAddressLabel, m_address), 8, 0);
    grid->addWidget(m_address, 8, 1, 1, 3);
    // Present only when showStored cut something, which happened in the constructor before layOut.
    if (QLabel* notice = overlongNotice())
        grid->addWidget(notice, 9, 0, 1, 4);
    grid->setColumnStretch(3, 1);
    // Row 10 takes the spare height, keeping the rows above at the top.
    grid->setRowStretch(10, 1);
    setTabStops({m_fullName, m_systemName, m_signature, m_port, m_defaultButton, m_delay, m_lanButton, m_internetButton,
                 m_address});

    useProgramFonts();
    // Room for "600000" and for a few lines of signature in the fonts just set.
    const int numberWidth = std::max(fontscale::width(kNumberFieldWidth),
                                     m_port->fontMetrics().horizontalAdvance(QStringLiteral("6000000")) +
                                         m_port->fontMetrics().averageCharWidth() * 2);
    m_port->setFixedWidth(numberWidth);
    m_delay->setFixedWidth(numberWidth);
    const int margins = static_cast<int>(m_signature->document()->documentMargin() * 2) + m_signature->frameWidth() * 2;
    // Example: line spacing 16, margin 4 and frame 1 give 16*3 + 8 + 2 = 58 pixels.
    m_signature->setFixedHeight(m_signature->fontMetrics().lineSpacing() * kSignatureLines + margins);
}

void QGeneralSetup::updatePortPreset() { m_defaultButton->setEnabled(defaultPortEnabled(toBytes(m_port->text()))); }

void QGeneralSetup::updateDelayPresets() {
    const DelayPresets presets = delayPresetsEnabled(toBytes(m_delay->text()));
    m_lanButton->setEnabled(presets.lan);
    m_internetButton->setEnabled(presets.internet);
}

void QGeneralSetup::presetField(QLineEdit* field, int value) {
    field->setText(QString::number(value));
    field->setFocus(Qt::OtherFocusReason);
    // Selected so that typing replaces the preset; textChanged updates the preset buttons.
    field->selectAll();
}

void QGeneralSetup::onDefault() { presetField(m_port, kDefaultPort); }
void QGeneralSetup::onLan() { presetField(m_delay, kLanDelay); }
void QGeneralSetup::onInternet() { presetField(m_delay, kInternetDelay); }

bool QGeneralSetup::validate() {
    // Settled before checking, so the signature stored is exactly the one checked, in its CR LF
    // form.
    m_settledSignature = withCrLf(toBytes(typedText(*m_signature)));
    if (!signatureFits(m_settledSignature)) {
        refuse(m_signature, toText(signatureRefusal(kSignatureLabel)));
        return false;
    }
    const NumberField port = checkPort(toBytes(m_port->text()));
    if (port.check != NumberCheck::Valid) {
        // The refusal names the label, the kind of failure and the allowed range.
        refuse(m_port, toText(numberRefusal(kPortLabel, port.check, kLowestPort, kHighestPort)));
        return false;
    }
    const NumberField delay = checkDelay(toBytes(m_delay->text()));
    if (delay.check != NumberCheck::Valid) {
        refuse(m_delay, toText(numberRefusal(kDelayLabel, delay.check, kLowestDelay, kHighestDelay)));
        return false;
    }
    // Set only when all three fields pass; a refusal leaves the values of the last round that
    // passed.
    m_settledPort = port.value;
    m_nDelay = delay.value;
    return true;
}

void QGeneralSetup::confirm() {
    // Reset on each round, so a port accepted on an earlier OK whose store then failed is asked
    // about again.
    m_writePort = false;
    // An unchanged port is not written at all.
    if (m_settledPort == m_storedPort)
        return;
    const auto answer = AppMessageBox::show(
        this,
        QStringLiteral("You are change TCP/IP port for QuorvelMessenger!\r\nThis change probably means stop receiving "
                       "messages!\r\nChange TCP/IP port?\r\n(Answer 'NO' if you not sure)"),
        QStringLiteral("Change TCP/IP Port?"), AppMessageBox::Icon::Critical, AppMessageBox::Buttons::YesNo,
        AppMessageBox::Answer::No);
    // No is the default answer, so Enter keeps the stored port.
    if (answer == AppMessageBox::Answer::Yes) {
        m_writePort = true;
        return;
    }
    m_settledPort = m_storedPort;
    // Declined: the field and the settled value go back to the stored port, and the other settings
    // are still written.
    m_port->setText(QString::number(m_storedPort));
}

bool QGeneralSetup::write(Profile& profile, QString* error) {
    SettingsWriter writer(profile, error);
    // Written first and only when confirmed; a refusal by the store then skips every put after it.
    if (m_writePort)
        writer.put(settings::TcpPort, m_settledPort);
    writer.put(settings::FullName, toBytes(m_fullName->text()))
        .put(settings::SystemName, toBytes(m_systemName->text()))
        .put(settings::Delay, m_nDelay)
        .put(settings::Signature, m_settledSignature);
    return writer.ok();
}

}  // namespace quorvel
