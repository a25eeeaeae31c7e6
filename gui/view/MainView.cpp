/*
 * Builds the main view's five controls and its timers, caches the profile's settings and hands the
 * arrival rules to the shared ArrivalDesk, and runs the start-up once at the first show. The
 * constructor reads "Popup" and "BottomRecText" first, then ReloadSettings, then createControls;
 * the destructor writes both values back. The desk is shared with the listener, which wakes the
 * view through a queued call into onArrivalsDecided. Caption, tray tip and tray icon follow the
 * desk's message count through UpdateCountDisplay.
 */
#include "gui/view/MainView.h"
#include "gui/desktop/TextConversion.h"

#include <QAction>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>
#include <QUrl>

#include "core/addressbook/AddressBookStore.h"
#include "core/messages/CountDisplay.h"
#include "core/messages/WordFilter.h"
#include "core/platform/Paths.h"
#include "gui/desktop/AppMessageBox.h"
#include "gui/desktop/LocaleDateTimeFormatter.h"
#include "core/platform/ProfileStore.h"
#include "gui/desktop/QtUiPort.h"
#include "core/settings/ProfileValues.h"
#include "gui/view/CountIcons.h"
#include "gui/view/DestinationCombo.h"
#include "gui/view/EditCommands.h"
#include "gui/widgets/CQCoolButton.h"

using quorvel::QtUiPort;

namespace {

// The elapsed-time timer ticks onElapsedTick every 10 ms while it runs.
constexpr int kElapsedTimerPeriodMs = 10;
// UpdateCountDisplay cuts the tray tip to this many characters.
constexpr int kTrayTipLength = 63;  // what a tray tip holds

// Function-local statics: one font object each for the whole program, a default QFont until
// initialUpdate assigns them at the first show.
QFont& sharedRegular() {
    static QFont font;
    return font;
}

QFont& sharedBold() {
    static QFont font;
    return font;
}

}  // namespace

CZx20View::CZx20View(quorvel::Profile& profile, quorvel::UiPort& ui, QWidget* parent, const quorvel::Clock& clock,
                     const quorvel::DateTimeFormatter& formatter)
    : QWidget(parent),
      m_profile(profile),
      m_ui(ui),
      m_clock(clock),
      m_desk(std::make_shared<quorvel::ArrivalDesk>(ui, clock, formatter)) {
    setObjectName(QStringLiteral("mainView"));
    // Stored as a number; any nonzero value means pop-up on.
    m_bPopup = quorvel::initialization::Popup.read(m_profile) != 0;
    m_nSplitPos = quorvel::initialization::BottomRecText.read(m_profile);
    quorvel::AddressBookStore(m_profile).CreateBook();
    // Runs before createControls, which is possible because ReloadSettings touches no control: it
    // only caches values and configures the desk.
    ReloadSettings();

    // Set before the controls exist so they start with it; mouse tracking delivers moves with no
    // button held, for the split cursor.
    setFont(QFont(QStringLiteral("Verdana"), 8));
    setMouseTracking(true);
    createControls();
}

CZx20View::~CZx20View() {
    // The listener may still hold the desk for a moment: it wakes nobody from now on.
    m_desk->setWake({});
    // The split written back is the user's wish, not the height last placed.
    quorvel::initialization::Popup.write(m_profile, m_bPopup ? 1 : 0);
    quorvel::initialization::BottomRecText.write(m_profile, m_nSplitPos);
}

// Built once at the first call and shared by every view that takes the default.
const quorvel::DateTimeFormatter& CZx20View::localeFormatter() {
    static const quorvel::LocaleDateTimeFormatter formatter;
    return formatter;
}

const QFont& CZx20View::regularFont() { return sharedRegular(); }
const QFont& CZx20View::boldFont() { return sharedBold(); }

void CZx20View::createControls() {
    m_sendButton = new CQCoolButton(this);
    m_sendButton->setObjectName(QStringLiteral("sendButton"));
    m_sendButton->setText(QStringLiteral("&Send Message"));
    m_sendButton->setPicture(QIcon(QStringLiteral(":/buttons/send.svg")));
    connect(m_sendButton, &QPushButton::clicked, this, &CZx20View::send);

    m_destinationCombo = new CDestinationCombo(this);
    m_destinationCombo->setObjectName(QStringLiteral("destinationCombo"));
    connect(m_destinationCombo, &QComboBox::activated, this, &CZx20View::onDestinationSelected);

    m_composeEdit = new QPlainTextEdit(this);
    m_composeEdit->setObjectName(QStringLiteral("composeEdit"));
    // Tab moves the focus on instead of inserting a tab character.
    m_composeEdit->setTabChangesFocus(true);
    m_composeEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(m_composeEdit, &QPlainTextEdit::textChanged, this, &CZx20View::onComposeChanged);

    m_autoAnswerCheck = new QCheckBox(QStringLiteral("&AutoAnswer"), this);
    m_autoAnswerCheck->setObjectName(QStringLiteral("autoAnswerCheck"));
    connect(m_autoAnswerCheck, &QCheckBox::clicked, this, &CZx20View::ToggleAutoAnswer);

    m_displayEdit = new QPlainTextEdit(this);
    m_displayEdit->setObjectName(QStringLiteral("displayEdit"));
    m_displayEdit->setReadOnly(true);
    m_displayEdit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Read-only and ClickFocus: selectable text, but outside the Tab chain set below.
    m_displayEdit->setFocusPolicy(Qt::ClickFocus);
    m_displayEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    setTabOrder(m_destinationCombo, m_autoAnswerCheck);
    setTabOrder(m_autoAnswerCheck, m_composeEdit);
    setTabOrder(m_composeEdit, m_sendButton);

    // Enter outside the compose box sends, as the view's default button would.
    m_destinationCombo->installEventFilter(this);
    // The combo's line edit receives the key presses itself, so it is filtered as well as the
    // combo.
    m_destinationCombo->lineEdit()->installEventFilter(this);
    m_autoAnswerCheck->installEventFilter(this);

    // Alt+Enter sends even while the Send button is disabled.
    auto* sendAction = new QAction(this);
    sendAction->setObjectName(QStringLiteral("sendAction"));
    // Both the main Return key and the keypad Enter.
    sendAction->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_Return), QKeySequence(Qt::ALT | Qt::Key_Enter)});
    // The shortcut fires wherever the focus is in the window.
    sendAction->setShortcutContext(Qt::WindowShortcut);
    connect(sendAction, &QAction::triggered, this, &CZx20View::send);
    addAction(sendAction);

    m_elapsedTimer = new QTimer(this);
    m_elapsedTimer->setObjectName(QStringLiteral("elapsedTimer"));
    m_elapsedTimer->setInterval(kElapsedTimerPeriodMs);
    connect(m_elapsedTimer, &QTimer::timeout, this, &CZx20View::onElapsedTick);
    m_presentTimer = new QTimer(this);
    // Single-shot, so a burst of decided arrivals is presented once the interval has passed rather
    // than once per record.
    m_presentTimer->setSingleShot(true);
    connect(m_presentTimer, &QTimer::timeout, this, &CZx20View::presentArrivals);
    // Posted from the listener's thread; an event for a view that is gone is dropped with it.
    m_desk->setWake([this] { QMetaObject::invokeMethod(this, &CZx20View::onArrivalsDecided, Qt::QueuedConnection); });
}

void CZx20View::ReloadSettings() {
    using namespace quorvel::settings;
    // These sender details are also copied into the desk's settings below, so replies carry the
    // same values.
    m_sender.fullName = FullName.read(m_profile);
    m_sender.systemName = SystemName.read(m_profile);
    m_sender.signature = Signature.read(m_profile);
    m_sender.mail = Pop3Server1.read(m_profile);
    m_bStoreAndLoad = StoreAndLoad.read(m_profile) != 0;
    m_bMinOnDelLast = MinOnDelLast.read(m_profile) != 0;
    quorvel::ArrivalSettings arrivals;
    arrivals.rules.onlyKnownUsers = OnlyKnowUsers.read(m_profile) != 0;
    arrivals.rules.dontDuplicate = DontDuplicate.read(m_profile) != 0;
    arrivals.rules.wordListPath = quorvel::dataFolderPath() + quorvel::kWordListFileName;
    arrivals.dontAutoLast = DontAutoLast.read(m_profile) != 0;
    arrivals.storeMessages = m_bStoreAndLoad;
    arrivals.storeFolder = quorvel::messagesFolderPath();
    arrivals.saveDead = SaveDead.read(m_profile) != 0;
    arrivals.deadFileName = readDeadFileName(m_profile);
    arrivals.sender = m_sender;
    arrivals.replyPort = TcpPort.read(m_profile);
    arrivals.replyDelayMs = Delay.read(m_profile);
    // The settings are moved into the desk; arrivals is not used afterwards.
    m_desk->configure(std::move(arrivals));
    m_bEnableSound = EnableSound.read(m_profile) != 0;
    m_strSoundFile = SoundFile.read(m_profile);
    m_strUrl = Url.read(m_profile);
}

void CZx20View::reloadSettings() { ReloadSettings(); }

void CZx20View::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The flag keeps initialUpdate to the first show; later shows, such as after restoring from
    // the tray, skip it.
    if (!m_bInitialUpdateDone) {
        m_bInitialUpdateDone = true;
        initialUpdate();
    }
}

void CZx20View::initialUpdate() {
    // Destinations are loaded before firstUpdateDone is emitted, so whatever starts on that signal
    // finds them in place.
    ReloadDestinations();
    emit firstUpdateDone();

    m_sendButton->setToolTip(QStringLiteral("Press this button to send message (Alt+Enter)"));
    m_autoAnswerCheck->setToolTip(QStringLiteral("Toggle AutoAnswer mode"));
    m_destinationCombo->setToolTip(QStringLiteral("Select or enter message destination(s)"));
    window()->setAttribute(Qt::WA_AlwaysShowToolTips);

    // The saved split stays the user's wish; placeControls applies it where it fits.
    m_clientRect = rect();
    m_bLayoutReady = true;
    placeControls();

    // A font that stands in for Verdana is fine; only a font that resolves to nothing is not.
    const QString family = QFontInfo(font()).family();
    // Any substitute family that the font database knows is accepted; only an empty or unknown
    // family warns.
    if (family.isEmpty() || !QFontDatabase::families().contains(family)) {
        quorvel::AppMessageBox::show(
            this,
            QStringLiteral(
                "Font Verdana corrupt or not installed!\r\nIt is strongly recommended reinstall QuorvelMessenger!"),
            {}, quorvel::AppMessageBox::Icon::Warning);
    }
    // The shared fonts are set from the view's resolved font, the bold one as a copy with its
    // weight changed.
    sharedRegular() = font();
    sharedBold() = font();
    sharedBold().setWeight(QFont::Bold);
    for (QWidget* control : std::initializer_list<QWidget*>{m_autoAnswerCheck, m_destinationCombo, m_displayEdit,
                                                            m_composeEdit, m_sendButton}) {
        control->setFont(sharedRegular());
    }
    m_sendButton->setDefault(true);
    // The title shows the zero count until the stored messages are loaded.
    window()->setWindowTitle(quorvel::toText(quorvel::countDisplayText(0)));
    LoadStoredMessages();
}

// ---- The count of held messages, clearing, small commands.

QIcon CZx20View::trayIconFor(int count) const {
    // Lazy cache: the index picks the slot, the icon is drawn at its first request and reused
    // afterwards; the array is mutable so this const method can fill it.
    const int index = quorvel::countIconIndex(count);
    QIcon& icon = m_hTrayIcons[std::size_t(index)];
    if (icon.isNull()) {
        icon = quorvel::drawCountIcon(index);
    }
    return icon;
}

// While messages cannot be stored, the tray tip says so instead of the count.
void CZx20View::UpdateCountDisplay() {
    const int count = m_desk->count();
    const QString caption = quorvel::toText(quorvel::countDisplayText(count));
    // While storing fails, the tip gives the failure text instead of the caption; either is cut to
    // 63 characters.
    const QString tip = (m_strStoreFailure.empty() ? caption : quorvel::toText(m_strStoreFailure)).left(kTrayTipLength);
    window()->setWindowTitle(caption);
    emit countDisplayChanged(caption, tip, trayIconFor(count));
}

void CZx20View::togglePopup() { m_bPopup = !m_bPopup; }

void CZx20View::visitWebSite() {
    const std::string url = quorvel::settings::Url.read(m_profile);
    if (url.empty()) {
        return;  // no address: nothing to open
    }
    QDesktopServices::openUrl(QUrl(QStringLiteral("http://") + quorvel::toText(url)));
}

// EditCommands act on whichever edit field has the focus, so the result does not depend on this
// view's own state.
bool CZx20View::isEditCommandEnabled(int commandId) const { return quorvel::EditCommands::isEnabled(commandId); }

void CZx20View::runEditCommand(int commandId) { quorvel::EditCommands::run(commandId); }
