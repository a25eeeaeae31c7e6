#include "gui/view/CZx20View.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>

#include "core/addressbook/AddressBookStore.h"
#include "core/discovery/AnnouncedPorts.h"
#include "core/platform/Paths.h"
#include "core/platform/ProfileStore.h"
#include "core/settings/ProfileValues.h"
#include "gui/desktop/AppMessageBox.h"
#include "gui/desktop/LocaleDateTimeFormatter.h"
#include "gui/desktop/ProgramFonts.h"
#include "gui/desktop/TextConversion.h"
#include "gui/view/ArrivalPresenter.h"
#include "gui/view/AutoAnswer.h"
#include "gui/view/CDestinationCombo.h"
#include "gui/view/Composer.h"
#include "gui/view/CountIcons.h"
#include "gui/view/FormSplitter.h"
#include "gui/view/HistoryViewer.h"
#include "gui/view/MessageNavigation.h"
#include "gui/view/SenderFiler.h"
#include "gui/view/ViewCommands.h"
#include "gui/widgets/CQCoolButton.h"

namespace quorvel {

namespace {

constexpr int kTrayTipLength = 63;  // what a tray tip holds

}  // namespace

CZx20View::CZx20View(Profile& profile, UiPort& ui, QWidget* parent, const Clock& clock,
                     const DateTimeFormatter& formatter)
    : FrameView(parent), m_profile(profile), m_desk(std::make_shared<ArrivalDesk>(ui, clock, formatter)) {
    setObjectName(QStringLiteral("mainView"));
    AddressBookStore(m_profile).createBook();
    setFont(QFont(QStringLiteral("Verdana"), 8));
    setMouseTracking(true);
    createControls();

    m_composer = new Composer(m_controls, m_destinations, m_profile, ui, clock, this);
    m_autoAnswer = new AutoAnswer(m_controls, *m_composer, *m_desk, this);
    m_navigation = new MessageNavigation(m_controls, *m_composer, *m_autoAnswer, *m_desk, clock, this);
    m_filer = new SenderFiler(m_profile, *m_desk, m_destinations, m_controls.destinationCombo, this);
    m_presenter = new ArrivalPresenter(m_controls, *m_desk, *m_composer, *m_autoAnswer, *m_navigation, this);
    m_historyViewer = new HistoryViewer(*this);
    m_commands = std::make_unique<ViewCommands>(m_profile, *m_desk, m_destinations, *m_navigation, *m_filer,
                                                *m_presenter, *m_historyViewer);
    m_splitter = std::make_unique<FormSplitter>(this, m_controls, initialization::BottomRecText.read(m_profile));
    m_presenter->setPopupOnReceipt(initialization::Popup.read(m_profile) != 0);
    ReloadSettings();

    connect(m_composer, &Composer::statusMessage, this, &FrameView::statusMessage);
    connect(m_autoAnswer, &AutoAnswer::statusMessage, this, &FrameView::statusMessage);
    connect(m_presenter, &ArrivalPresenter::statusMessage, this, &FrameView::statusMessage);
    connect(m_presenter, &ArrivalPresenter::statusWithdrawn, this, &FrameView::statusWithdrawn);
    connect(m_composer, &Composer::elapsedText, this, &FrameView::elapsedText);
    connect(m_navigation, &MessageNavigation::commandStatesChanged, this, &FrameView::commandStatesChanged);
    connect(m_navigation, &MessageNavigation::minimizeRequested, this, &FrameView::minimizeRequested);
    connect(m_navigation, &MessageNavigation::countChanged, this, &CZx20View::UpdateCountDisplay);
    connect(m_presenter, &ArrivalPresenter::countChanged, this, &CZx20View::UpdateCountDisplay);
    connect(m_presenter, &ArrivalPresenter::popUpRequested, this, &FrameView::popUpRequested);
    connect(m_presenter, &ArrivalPresenter::messagesArrived, this, &FrameView::messagesArrived);
    connect(m_filer, &SenderFiler::addressBookChanged, this, &CZx20View::ReloadDestinations);
    connect(m_historyViewer, &HistoryViewer::replyRequested, this, [this](const QString& destination) {
        setDestinationText(destination);
        emit popUpRequested();
    });
    // Posted from the listener's thread; an event for a presenter that is gone is dropped with it.
    m_desk->setWake([presenter = m_presenter] {
        QMetaObject::invokeMethod(presenter, &ArrivalPresenter::onArrivalsDecided, Qt::QueuedConnection);
    });
}

CZx20View::~CZx20View() {
    // The listener may still hold the desk for a moment: it wakes nobody from now on.
    m_desk->setWake({});
    initialization::Popup.write(m_profile, m_presenter->popupOnReceipt() ? 1 : 0);
    initialization::BottomRecText.write(m_profile, m_splitter->splitPos());
    // The parts go before the members they refer to; the controls, going last, reach none of them.
    delete m_presenter;
    delete m_filer;
    delete m_navigation;
    delete m_autoAnswer;
    delete m_composer;
}

const DateTimeFormatter& CZx20View::localeFormatter() {
    static const LocaleDateTimeFormatter formatter;
    return formatter;
}

void CZx20View::createControls() {
    m_controls = ViewControls::create(this);
    connect(m_controls.sendButton, &QPushButton::clicked, this, &CZx20View::send);
    connect(m_controls.autoAnswerCheck, &QCheckBox::clicked, this, &CZx20View::ToggleAutoAnswer);

    // Enter outside the compose box sends, as the view's default button would.
    m_controls.destinationCombo->installEventFilter(this);
    m_controls.destinationCombo->lineEdit()->installEventFilter(this);
    m_controls.autoAnswerCheck->installEventFilter(this);

    // Alt+Enter sends even while the Send button is disabled.
    auto* sendAction = new QAction(this);
    sendAction->setObjectName(QStringLiteral("sendAction"));
    sendAction->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_Return), QKeySequence(Qt::ALT | Qt::Key_Enter)});
    sendAction->setShortcutContext(Qt::WindowShortcut);
    connect(sendAction, &QAction::triggered, this, &CZx20View::send);
    addAction(sendAction);
}

void CZx20View::ReloadSettings() {
    using namespace settings;
    SenderDetails sender;
    sender.fullName = FullName.read(m_profile);
    sender.systemName = SystemName.read(m_profile);
    sender.signature = Signature.read(m_profile);
    sender.mail = Pop3Server1.read(m_profile);
    m_composer->setSender(sender);
    const bool storeAndLoad = StoreAndLoad.read(m_profile) != 0;
    m_navigation->setStoreAndLoad(storeAndLoad);
    m_navigation->setMinOnDelLast(MinOnDelLast.read(m_profile) != 0);
    ArrivalSettings arrivals;
    arrivals.rules.onlyKnownUsers = OnlyKnowUsers.read(m_profile) != 0;
    arrivals.rules.dontDuplicate = DontDuplicate.read(m_profile) != 0;
    arrivals.rules.wordListPath = dataFolderPath() + kWordListFileName;
    arrivals.dontAutoLast = DontAutoLast.read(m_profile) != 0;
    arrivals.storeMessages = storeAndLoad;
    arrivals.storeFolder = messagesFolderPath();
    arrivals.saveDead = SaveDead.read(m_profile) != 0;
    arrivals.deadFileName = readDeadFileName(m_profile);
    arrivals.sender = sender;
    arrivals.replyPort = TcpPort.read(m_profile);
    arrivals.replyDelayMs = Delay.read(m_profile);
    const bool keepHistory = KeepHistory.read(m_profile) != 0;
    // Turned on while the program runs: the program has no writer yet and is asked for one
    // (which calls setHistory, and so this again).
    const bool historyTurnedOn = keepHistory && !m_keepHistory;
    m_keepHistory = keepHistory;
    arrivals.keepHistory = keepHistory;
    arrivals.history = m_history;
    m_composer->setHistory(keepHistory ? m_history : nullptr);
    m_desk->configure(std::move(arrivals));
    m_presenter->setSound(EnableSound.read(m_profile) != 0, SoundFile.read(m_profile));
    m_commands->setWebSite(Url.read(m_profile));
    m_historyViewer->settingsChanged(keepHistory, TcpPort.read(m_profile));
    if (historyTurnedOn && !m_history)
        emit historyWanted();
}

// ---- Start-up.

void CZx20View::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_initialUpdateDone) {
        m_initialUpdateDone = true;
        initialUpdate();
    }
}

void CZx20View::initialUpdate() {
    // The listener starts once the filters know the address book, and before the box is
    // filled: however long the book, the port is not kept closed for the list.
    readDestinations();
    emit firstUpdateDone();
    fillDestinations();

    m_controls.sendButton->setToolTip(QStringLiteral("Press this button to send message (Alt+Enter)"));
    m_controls.autoAnswerCheck->setToolTip(QStringLiteral("Toggle AutoAnswer mode"));
    m_controls.destinationCombo->setToolTip(QStringLiteral("Select or enter message destination(s)"));
    window()->setAttribute(Qt::WA_AlwaysShowToolTips);

    // The saved split stays the user's wish; the layout applies it where it fits.
    m_splitter->start(rect());
    useProgramFonts();
    m_controls.sendButton->setDefault(true);
    window()->setWindowTitle(toText(countDisplayText(0)));
    LoadStoredMessages();
}

// A font that stands in for Verdana is fine; only a font that resolves to nothing is not.
void CZx20View::useProgramFonts() {
    const QString family = QFontInfo(font()).family();
    if (family.isEmpty() || !QFontDatabase::families().contains(family)) {
        AppMessageBox::show(
            this,
            QStringLiteral(
                "Font Verdana corrupt or not installed!\r\nIt is strongly recommended reinstall QuorvelMessenger!"),
            {}, AppMessageBox::Icon::Warning);
    }
    ProgramFonts::set(font());
    for (QWidget* control :
         std::initializer_list<QWidget*>{m_controls.autoAnswerCheck, m_controls.destinationCombo,
                                         m_controls.displayEdit, m_controls.composeEdit, m_controls.sendButton}) {
        control->setFont(ProgramFonts::regular());
    }
}

void CZx20View::LoadStoredMessages() {
    const QString notice = m_navigation->loadStored(settings::DontAutoLast.read(m_profile) != 0);
    if (!notice.isEmpty()) {
        emit startupNotice(notice);
    }
}

// ---- The held messages: count display, arrivals, the documents' operations.

QIcon CZx20View::trayIconFor(int count) const {
    const int index = countIconIndex(count);
    QIcon& icon = m_hTrayIcons[std::size_t(index)];
    if (icon.isNull()) {
        icon = drawCountIcon(index);
    }
    return icon;
}

// While messages cannot be stored, the tray tip says so instead of the count. The commands
// follow every change of the messages held and of the one shown.
void CZx20View::UpdateCountDisplay() {
    const int count = m_desk->count();
    const QString caption = toText(countDisplayText(count));
    const std::string& storeFailure = m_presenter->storeFailure();
    const QString tip = (storeFailure.empty() ? caption : toText(storeFailure)).left(kTrayTipLength);
    window()->setWindowTitle(caption);
    emit countDisplayChanged(caption, tip, trayIconFor(count));
    emit commandStatesChanged();
}

bool CZx20View::receiveMessage(const IncomingMessage& message, bool remote) {
    return m_presenter->receiveNow(message, remote);
}

void CZx20View::ClearMessageList() { m_navigation->clear(); }
void CZx20View::AddSenderToGroup(const std::string& group) { m_filer->AddSenderToGroup(group); }
void CZx20View::ToggleAutoAnswer() { m_autoAnswer->toggle(); }
bool CZx20View::autoAnswer() const { return m_autoAnswer->isOn(); }
void CZx20View::send() { m_composer->send(); }
void CZx20View::stopElapsedTimer(SendRequestId requestId) { m_composer->stopElapsedTimer(requestId); }

void CZx20View::recordSendReport(const SendReport& report) { m_composer->recordSendEnded(report); }

bool CZx20View::canResend(const SendReport& report) const { return m_composer->canResend(report); }

void CZx20View::sendReportClosed(const SendReport& report, bool resend) {
    m_composer->sendReportClosed(report, resend);
}

void CZx20View::setHistory(std::shared_ptr<HistoryWriter> history) {
    m_history = std::move(history);
    ReloadSettings();
}

// ---- Destinations.

void CZx20View::ReloadDestinations() {
    readDestinations();
    fillDestinations();
}

void CZx20View::readDestinations() {
    m_destinations = AddressBookStore(m_profile).readDestinations();
    m_desk->setAddressBook(m_destinations);
}

void CZx20View::fillDestinations() {
    m_controls.destinationCombo->setDestinations(m_destinations);
    emit addSenderGroupsChanged();
}

void CZx20View::reloadDestinationsKeepingSender() {
    ReloadDestinations();
    if (m_desk->current() > 0) {
        m_controls.destinationCombo->setEditText(toText(m_desk->message(m_desk->current()).sender));
    }
}

void CZx20View::showHeldMessage(int k) {
    const int count = m_desk->count();
    if (count > 0)
        m_navigation->goTo(std::clamp(k, 1, count));
}

void CZx20View::setDestinationText(const QString& text) {
    m_controls.destinationCombo->setEditText(text);
    m_composer->focusSelectAll();
}

void CZx20View::setAnnouncedPorts(const discovery::PortLookup& portOf) {
    m_composer->setAnnouncedPorts(portOf);
    // Automatic replies reach a copy where the user's own messages do.
    m_desk->setReplyAddressing(
        [portOf](const std::string& destination) { return discovery::withAnnouncedPort(destination, portOf); });
}

void CZx20View::setPresence(const std::function<bool(const std::string& host)>& online) {
    m_controls.destinationCombo->setPresence(online);
}

// ---- Commands.

bool CZx20View::handlesCommand(int commandId) const { return m_commands->handles(commandId); }
bool CZx20View::isCommandEnabled(int commandId) const { return m_commands->isEnabled(commandId); }
void CZx20View::runCommand(int commandId) { m_commands->run(commandId); }
bool CZx20View::popupOnReceipt() const { return m_presenter->popupOnReceipt(); }
void CZx20View::togglePopup() { m_presenter->setPopupOnReceipt(!m_presenter->popupOnReceipt()); }
void CZx20View::visitWebSite() { m_commands->visitWebSite(); }

// ---- Layout, the split, and Enter outside the compose box.

void CZx20View::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_splitter->resized(rect());
}

void CZx20View::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The view's own font is set before its controls are made.
    if (m_splitter && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)) {
        m_splitter->styleChanged();
    }
}

void CZx20View::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    m_splitter->paint(painter, palette());
}

void CZx20View::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_splitter->press(event->position().toPoint())) {
        QWidget::mousePressEvent(event);
    }
}

void CZx20View::mouseMoveEvent(QMouseEvent* event) { m_splitter->move(event->position().toPoint()); }

void CZx20View::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_splitter->endDrag()) {
        QWidget::mouseReleaseEvent(event);
    }
}

void CZx20View::endSplitDrag() { m_splitter->endDrag(); }

bool CZx20View::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (enter && plain && !m_controls.destinationCombo->view()->isVisible()) {
            // Enter presses the default button, and a disabled button is not pressed (in
            // auto-answer mode only Alt+Enter sends). In the destination box with nothing
            // written yet, it goes on to the compose box instead: a message of the heading
            // alone asks nothing. Either way the key goes no further.
            if (watched != m_controls.autoAnswerCheck && m_composer->blank()) {
                m_controls.composeEdit->setFocus();
            } else if (m_controls.sendButton->isEnabled()) {
                send();
            }
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace quorvel
