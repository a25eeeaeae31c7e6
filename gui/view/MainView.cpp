#include "view/MainView.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <optional>

#include "addressbook/AddressBookStore.h"
#include "app/CommandIds.h"
#include "messages/CopyFiles.h"
#include "messages/MessageBody.h"
#include "messages/LongLines.h"
#include "messages/QuoteMessage.h"
#include "net/SendThread.h"
#include "net/WireFormat.h"
#include "platform/AppMessageBox.h"
#include "platform/LocaleDateTimeFormatter.h"
#include "platform/Paths.h"
#include "platform/ProfileStore.h"
#include "settings/ProfileValues.h"
#include "platform/QtUiPort.h"
#include "platform/Sound.h"
#include "view/CountIcons.h"
#include "view/DestinationCombo.h"
#include "widgets/CQCoolButton.h"

using quorvel::QtUiPort;

namespace {

const char* const kProgramName = "QuorvelMessenger ";
const char* const kVersion = "v2.0";
const char* const kAllUsersItem = "< All users >";

constexpr int kDestinationListHeight = 200;  // the box and its dropped-down list together
constexpr int kLeastTextLines = 3;           // what the display and compose boxes always show
constexpr int kElapsedTimerPeriodMs = 10;
constexpr int kTrayTipLength = 63;  // what a tray tip holds
const char* const kListFullText = "Sorry, can't accept more than 100 messages.\r\n Try send your message later.";

QFont& sharedRegular() {
    static QFont font;
    return font;
}

QFont& sharedBold() {
    static QFont font;
    return font;
}

// The compose and display boxes hold plain line breaks; messages and files carry CR LF.
std::string toMessageText(const QString& boxText) {
    QString text = boxText;
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return QtUiPort::toBytes(text);
}

QString toBoxText(const std::string& messageText) {
    QString text = QtUiPort::toText(messageText);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

// Where the copy of the text last sent to a destination lives: the all-users copy, or the
// group's own one; nothing for a group that can have none.
std::optional<std::string> copyFilePath(bool allUsers, const std::string& group) {
    const std::optional<std::string> fileName =
        allUsers ? std::optional<std::string>(quorvel::kAllUsersCopyFileName) : quorvel::groupCopyFileName(group);
    if (!fileName) {
        return std::nullopt;
    }
    return quorvel::dataFolderPath() + *fileName;
}

// The name inside a group item "< name >".
std::string itemInnerName(const QString& itemText) {
    if (itemText.size() < 4) {
        return {};
    }
    return QtUiPort::toBytes(itemText.mid(2, itemText.size() - 4));
}

QString elapsedTimeText(std::int64_t elapsedMs) {
    elapsedMs = std::max<std::int64_t>(elapsedMs, 0);
    return QStringLiteral("Time: %1,%2sec")
        .arg(elapsedMs / 1000)
        .arg((elapsedMs % 1000) / 10, 2, 10, QLatin1Char('0'));
}

QString countCaption(int count) {
    const QString program = QString::fromLatin1(kProgramName);
    if (count <= 0) {
        return program + QString::fromLatin1(kVersion);
    }
    if (count == 1) {
        return program + QStringLiteral("[ 1 message ]");
    }
    return program + QStringLiteral("[ %1 messages ]").arg(count);
}

// The height of a text box that shows this many lines of its text.
int textBoxHeight(const QPlainTextEdit* box, int lines) {
    const int lineHeight = QFontMetrics(box->font()).lineSpacing();
    const int margin = int(std::ceil(box->document()->documentMargin()));
    const QMargins viewport = box->viewport()->contentsMargins();
    return lines * lineHeight + 2 * margin + 2 * box->frameWidth() + viewport.top() + viewport.bottom();
}

bool isReadOnly(const QWidget* edit) {
    if (const auto* line = qobject_cast<const QLineEdit*>(edit)) {
        return line->isReadOnly();
    }
    return qobject_cast<const QPlainTextEdit*>(edit)->isReadOnly();
}

}  // namespace

CZx20View::CZx20View(quorvel::Profile& profile, quorvel::UiPort& ui, QWidget* parent, const quorvel::Clock& clock,
                     const quorvel::DateTimeFormatter& formatter)
    : QWidget(parent), m_profile(profile), m_ui(ui), m_clock(clock), m_formatter(formatter) {
    setObjectName(QStringLiteral("mainView"));
    m_bPopup = quorvel::initialization::Popup.read(m_profile);
    m_nSplitPos = quorvel::initialization::BottomRecText.read(m_profile);
    // Makes sure the address book's key exists for everyone who enumerates it.
    m_profile.store().createKey(quorvel::Profile::keyOf("AddressBook"));
    m_stArrival = m_clock.now();
    ReloadSettings();

    setFont(QFont(QStringLiteral("Verdana"), 8));
    setMouseTracking(true);
    createControls();
}

CZx20View::~CZx20View() {
    quorvel::initialization::Popup.write(m_profile, m_bPopup);
    quorvel::initialization::BottomRecText.write(m_profile, m_nSplitPos);
}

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
    m_composeEdit->setTabChangesFocus(true);
    m_composeEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(m_composeEdit, &QPlainTextEdit::textChanged, this, &CZx20View::onComposeChanged);

    m_autoAnswerCheck = new QCheckBox(QStringLiteral("&AutoAnswer"), this);
    m_autoAnswerCheck->setObjectName(QStringLiteral("autoAnswerCheck"));
    // Nothing answers automatically yet: the box cannot be ticked.
    m_autoAnswerCheck->setEnabled(false);

    m_displayEdit = new QPlainTextEdit(this);
    m_displayEdit->setObjectName(QStringLiteral("displayEdit"));
    m_displayEdit->setReadOnly(true);
    m_displayEdit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_displayEdit->setFocusPolicy(Qt::ClickFocus);
    m_displayEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    setTabOrder(m_destinationCombo, m_autoAnswerCheck);
    setTabOrder(m_autoAnswerCheck, m_composeEdit);
    setTabOrder(m_composeEdit, m_sendButton);

    // Enter outside the compose box sends, as the view's default button would.
    m_destinationCombo->installEventFilter(this);
    m_destinationCombo->lineEdit()->installEventFilter(this);
    m_autoAnswerCheck->installEventFilter(this);

    // Alt+Enter sends even while the Send button is disabled.
    auto* sendAction = new QAction(this);
    sendAction->setObjectName(QStringLiteral("sendAction"));
    sendAction->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_Return), QKeySequence(Qt::ALT | Qt::Key_Enter)});
    sendAction->setShortcutContext(Qt::WindowShortcut);
    connect(sendAction, &QAction::triggered, this, &CZx20View::send);
    addAction(sendAction);

    m_elapsedTimer = new QTimer(this);
    m_elapsedTimer->setInterval(kElapsedTimerPeriodMs);
    connect(m_elapsedTimer, &QTimer::timeout, this, &CZx20View::onElapsedTick);
    m_presentTimer = new QTimer(this);
    m_presentTimer->setSingleShot(true);
    connect(m_presentTimer, &QTimer::timeout, this, &CZx20View::presentArrivals);
}

void CZx20View::ReloadSettings() {
    using namespace quorvel::settings;
    m_strFullName = FullName.read(m_profile);
    m_strSystemName = SystemName.read(m_profile);
    m_strSignature = Signature.read(m_profile);
    m_strPop3Server1 = Pop3Server1.read(m_profile);
    m_bStoreAndLoad = StoreAndLoad.read(m_profile);
    m_bMinOnDelLast = MinOnDelLast.read(m_profile);
    m_bOnlyKnowUsers = OnlyKnowUsers.read(m_profile);
    m_bDontDuplicate = DontDuplicate.read(m_profile);
    m_bDontAutoLast = DontAutoLast.read(m_profile);
    m_bEnableSound = EnableSound.read(m_profile);
    m_strSoundFile = SoundFile.read(m_profile);
    m_bSaveDead = SaveDead.read(m_profile);
    m_strDeadFileName = readDeadFileName(m_profile);
    m_strUrl = Url.read(m_profile);
}

void CZx20View::reloadSettings() { ReloadSettings(); }

void CZx20View::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_initialUpdateDone) {
        m_initialUpdateDone = true;
        initialUpdate();
    }
}

void CZx20View::initialUpdate() {
    for (int i = 0; i < kTrayIconCount; ++i) {
        m_hTrayIcons[std::size_t(i)] = quorvel::drawCountIcon(i);
    }
    ReloadDestinations();
    emit firstUpdateDone();

    m_sendButton->setToolTip(QStringLiteral("Press this button to send message (Alt+Enter)"));
    m_autoAnswerCheck->setToolTip(QStringLiteral("Toggle AutoAnswer mode (not available yet)"));
    m_destinationCombo->setToolTip(QStringLiteral("Select or enter message destination(s)"));
    window()->setAttribute(Qt::WA_AlwaysShowToolTips);

    // The saved split stays the user's wish; placeControls applies it where it fits.
    m_clientRect = rect();
    m_bLayoutReady = true;
    placeControls();

    // A font that stands in for Verdana is fine; only a font that resolves to nothing is not.
    const QString family = QFontInfo(font()).family();
    if (family.isEmpty() || !QFontDatabase::families().contains(family)) {
        quorvel::AppMessageBox::show(
            this,
            QStringLiteral(
                "Font Verdana corrupt or not installed!\r\nIt is strongly recommended reinstall QuorvelMessenger!"),
            {}, quorvel::AppMessageBox::Icon::Warning);
    }
    sharedRegular() = font();
    sharedBold() = font();
    sharedBold().setWeight(QFont::Bold);
    for (QWidget* control : std::initializer_list<QWidget*>{m_autoAnswerCheck, m_destinationCombo, m_displayEdit,
                                                            m_composeEdit, m_sendButton}) {
        control->setFont(sharedRegular());
    }
    m_sendButton->setDefault(true);
    window()->setWindowTitle(QString::fromLatin1(kProgramName) + QString::fromLatin1(kVersion));
}

void CZx20View::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_clientRect = rect();
    placeControls();
}

void CZx20View::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (m_bLayoutReady && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)) {
        placeControls();
    }
}

FormLayout CZx20View::formLayout() const {
    FormMetrics metrics;
    metrics.displayMinimum = textBoxHeight(m_displayEdit, kLeastTextLines);
    metrics.composeMinimum = textBoxHeight(m_composeEdit, kLeastTextLines);
    metrics.destinationHeight = m_destinationCombo->sizeHint().height();
    metrics.autoAnswer = m_autoAnswerCheck->sizeHint();
    metrics.sendHeight = m_sendButton->sizeHint().height();
    return FormLayout(metrics);
}

void CZx20View::placeControls() {
    const FormLayout layout = formLayout();
    // The window may not become lower than what keeps three lines in each box.
    if (minimumHeight() != layout.minimumHeight()) {
        setMinimumHeight(layout.minimumHeight());
    }
    m_form = layout.place(m_clientRect.size(), m_nSplitPos);
    m_displayEdit->setGeometry(m_form.display);
    m_sendButton->setGeometry(m_form.send);
    m_composeEdit->setGeometry(m_form.compose);
    m_autoAnswerCheck->setGeometry(m_form.autoAnswer);
    // The box is as high as its edit field; the rest of the 200 pixels is its list.
    m_destinationCombo->setGeometry(m_form.destination);
    m_destinationCombo->setMaxVisibleItems(
        std::max(1, (kDestinationListHeight - m_form.destination.height()) / CDestinationCombo::kItemHeight));
    for (QWidget* control : std::initializer_list<QWidget*>{m_displayEdit, m_sendButton, m_composeEdit,
                                                            m_autoAnswerCheck, m_destinationCombo}) {
        control->show();
        control->raise();
    }
    redrawSplitBand();
}

void CZx20View::redrawSplitBand() {
    m_autoAnswerCheck->update();
    update();
}

void CZx20View::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Drawn in the palette's own light and dark, so the lines show on a dark theme too.
    const QColor highlight = palette().color(QPalette::Light);
    const QColor shadow = palette().color(QPalette::Dark);
    // Each line is a 3-D rectangle: light at its top and left, dark at its bottom and right.
    for (const QRect& line : {m_form.firstLine, m_form.secondLine}) {
        painter.fillRect(QRect(line.left(), line.top(), line.width(), 1), highlight);
        painter.fillRect(QRect(line.left(), line.top(), 1, line.height()), highlight);
        painter.fillRect(QRect(line.left(), line.bottom(), line.width(), 1), shadow);
        painter.fillRect(QRect(line.right(), line.top(), 1, line.height()), shadow);
    }
}

void CZx20View::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_form.splitter.contains(event->position().toPoint())) {
        // The press grabs the mouse for this widget until the release.
        setCursor(Qt::SplitVCursor);
        m_bDragging = true;
        return;
    }
    QWidget::mousePressEvent(event);
}

void CZx20View::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (m_form.splitter.contains(point) || m_bDragging) {
        setCursor(Qt::SplitVCursor);
    } else {
        unsetCursor();
    }
    if (!m_bDragging) {
        return;
    }
    // A drag beyond the boxes' least heights stops at them.
    const int y = formLayout().splitFor(point.y(), m_clientRect.height());
    if (y != m_form.split) {
        m_nSplitPos = y;
        placeControls();
    }
}

void CZx20View::mouseReleaseEvent(QMouseEvent* event) {
    if (m_bDragging) {
        endSplitDrag();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void CZx20View::endSplitDrag() {
    if (!m_bDragging) {
        return;
    }
    m_bDragging = false;
    redrawSplitBand();
    if (!m_form.splitter.contains(mapFromGlobal(QCursor::pos()))) {
        unsetCursor();
    }
}

bool CZx20View::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (enter && plain && !m_destinationCombo->view()->isVisible()) {
            send();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CZx20View::onElapsedTick() { emit elapsedText(elapsedTimeText(m_clock.tickMs() - m_dwSendStart)); }

void CZx20View::stopElapsedTimer() { m_elapsedTimer->stop(); }

QIcon CZx20View::trayIconFor(int count) const {
    const int index = std::clamp(count, 0, kTrayIconCount - 1);
    const QIcon& loaded = m_hTrayIcons[std::size_t(index)];
    return loaded.isNull() ? quorvel::drawCountIcon(index) : loaded;
}

void CZx20View::UpdateCountDisplay() {
    const QString caption = countCaption(m_nMessageCount);
    const QString tip = caption.left(kTrayTipLength);
    window()->setWindowTitle(caption);
    emit countDisplayChanged(caption, tip, trayIconFor(m_nMessageCount));
}

QString CZx20View::countDisplayText(int count) { return countCaption(count); }

void CZx20View::ClearMessageList() {
    m_displayEdit->clear();
    m_destinationCombo->setEditText(QString());
    if (!m_bAutoAnswer && m_bComposeReplaceable) {
        setComposeText(QString());
    }
    for (int k = 1; k <= m_nMessageCount; ++k) {
        quorvel::StoredMessage& message = m_messages[std::size_t(k)];
        if (m_bStoreAndLoad && !message.filePath.empty()) {
            QFile::remove(QFile::decodeName(QByteArray::fromStdString(message.filePath)));
        }
        message = {};
    }
    m_nMessageCount = 0;
    m_nCurrentMessage = 0;
    m_nShowPending = 0;
    m_bArrivalPending = m_bComposeRefreshPending = false;
    UpdateCountDisplay();
}

void CZx20View::togglePopup() { m_bPopup = m_bPopup ? 0 : 1; }

void CZx20View::visitWebSite() {
    const std::string url = quorvel::settings::Url.read(m_profile);
    if (url.empty()) {
        return;  // no address: nothing to open
    }
    QDesktopServices::openUrl(QUrl(QStringLiteral("http://") + QtUiPort::toText(url)));
}

// ---- Edit commands: they act on the focused edit field.

namespace {

QWidget* focusedEdit() {
    QWidget* focus = QApplication::focusWidget();
    if (auto* combo = qobject_cast<QComboBox*>(focus); combo && combo->lineEdit()) {
        return combo->lineEdit();
    }
    if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus)) {
        return focus;
    }
    return nullptr;
}

bool hasSelection(const QWidget* edit) {
    if (const auto* line = qobject_cast<const QLineEdit*>(edit)) {
        return line->hasSelectedText();
    }
    return qobject_cast<const QPlainTextEdit*>(edit)->textCursor().hasSelection();
}

bool canUndo(const QWidget* edit) {
    if (const auto* line = qobject_cast<const QLineEdit*>(edit)) {
        return line->isUndoAvailable();
    }
    const auto* text = qobject_cast<const QPlainTextEdit*>(edit);
    return !text->isReadOnly() && text->document()->isUndoAvailable();
}

bool isEmptyText(const QWidget* edit) {
    if (const auto* line = qobject_cast<const QLineEdit*>(edit)) {
        return line->text().isEmpty();
    }
    return qobject_cast<const QPlainTextEdit*>(edit)->document()->isEmpty();
}

bool clipboardHasText() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

}  // namespace

bool CZx20View::isEditCommandEnabled(int commandId) const {
    const QWidget* edit = focusedEdit();
    if (!edit) {
        return false;
    }
    switch (commandId) {
        case quorvel::command::Undo:
            return canUndo(edit);
        case quorvel::command::Cut:
            return hasSelection(edit) && !isReadOnly(edit);
        case quorvel::command::Copy:
            return hasSelection(edit);
        case quorvel::command::Paste:
            return clipboardHasText() && !isReadOnly(edit);
        case quorvel::command::SelectAll:
            return !isEmptyText(edit);
        default:
            return false;
    }
}

void CZx20View::runEditCommand(int commandId) {
    if (!isEditCommandEnabled(commandId)) {
        return;
    }
    QWidget* edit = focusedEdit();
    auto* line = qobject_cast<QLineEdit*>(edit);
    auto* text = qobject_cast<QPlainTextEdit*>(edit);
    switch (commandId) {
        case quorvel::command::Undo:
            line ? line->undo() : text->undo();
            break;
        case quorvel::command::Cut:
            line ? line->cut() : text->cut();
            break;
        case quorvel::command::Copy:
            line ? line->copy() : text->copy();
            break;
        case quorvel::command::Paste:
            line ? line->paste() : text->paste();
            break;
        case quorvel::command::SelectAll:
            if (line) {
                line->selectAll();
            } else {
                text->selectAll();
                text->ensureCursorVisible();
            }
            break;
        default:
            break;
    }
}

// ---- Destinations.

void CZx20View::ReloadDestinations() {
    m_destinationCombo->clear();
    m_destinationCombo->clearEditText();
    m_arrGroupMembers.clear();
    m_addSenderGroups.clear();
    m_strAllUsers.clear();
    m_strDisabledSenders.clear();

    quorvel::AddressBookStore book(m_profile);
    int activeUsers = 0;
    for (const quorvel::UserEntry& user : book.ListUsers({})) {
        if (user.active) {
            m_strAllUsers += user.name + "/" + user.host + ";";
            m_destinationCombo->addDestination(QtUiPort::toText(user.name + "/" + user.host),
                                               CDestinationCombo::kUserValue);
            // "< All users >" is offered once there are two active users to send to,
            // wherever inactive users stand between them.
            if (++activeUsers == 2) {
                m_destinationCombo->addDestination(QString::fromLatin1(kAllUsersItem),
                                                   CDestinationCombo::kAllUsersValue);
            }
        } else {
            m_strDisabledSenders += user.name + "/;";
        }
    }

    const std::vector<quorvel::GroupEntry> groups = book.ListGroups();
    for (const quorvel::GroupEntry& group : groups) {
        if (!group.active) {
            m_strDisabledSenders += GroupMembers(group.name) + ";";
        }
    }
    m_arrGroupMembers.assign(groups.size() + 1, std::string());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const quorvel::GroupEntry& group = groups[i];
        if (group.active) {
            m_destinationCombo->addDestination(QtUiPort::toText("< " + group.name + " >"),
                                               CDestinationCombo::kFirstGroupValue + int(i));
            m_arrGroupMembers[i] = GroupMembers(group.name);
        }
        // Names compare without regard to case, as the address book does.
        if (QtUiPort::toText(group.name).compare(QLatin1String(quorvel::AddressBookStore::kJunkSendersGroup),
                                                 Qt::CaseInsensitive) != 0) {
            m_addSenderGroups.append({quorvel::command::FirstGroup + int(i), QtUiPort::toText(group.name)});
        }
    }
    m_nGroupIdCount = int(groups.size()) + 1;
    m_destinationCombo->setCurrentIndex(-1);
    m_destinationCombo->clearEditText();
    emit addSenderGroupsChanged();
}

std::string CZx20View::GroupMembers(const std::string& group) {
    if (group.empty()) {
        return {};
    }
    quorvel::AddressBookStore book(m_profile);
    std::string members;
    for (const quorvel::UserEntry& user : book.ListUsers(group)) {
        if (user.active) {
            members += user.name + "/" + user.host + ";";
        } else {
            m_strDisabledSenders += user.name + "/;";
        }
    }
    return members;
}

void CZx20View::reloadDestinations() {
    ReloadDestinations();
    if (m_nCurrentMessage > 0) {
        m_destinationCombo->setEditText(
            QtUiPort::toText(m_messages[std::size_t(m_nCurrentMessage)].sender));
    }
}

// ---- Composing and sending.

void CZx20View::setComposeText(const QString& text) {
    m_settingComposeText = true;
    m_composeEdit->setPlainText(text);
    m_settingComposeText = false;
}

void CZx20View::focusComposeSelectAll() {
    m_composeEdit->setFocus();
    m_composeEdit->selectAll();
    m_composeEdit->ensureCursorVisible();
}

void CZx20View::onComposeChanged() {
    if (m_settingComposeText) {
        return;
    }
    const std::string text = toMessageText(m_composeEdit->toPlainText());
    m_bComposeReplaceable = quorvel::withoutLeadingWhitespace(text).empty() ? 1 : 0;
}

void CZx20View::onDestinationSelected(int index) {
    if (index >= 0) {
        const int value = m_destinationCombo->itemValue(index);
        if (value >= CDestinationCombo::kAllUsersValue) {
            const std::optional<std::string> path = copyFilePath(
                value == CDestinationCombo::kAllUsersValue, itemInnerName(m_destinationCombo->itemText(index)));
            const std::optional<std::string> copy = path ? quorvel::readCopyFile(*path) : std::nullopt;
            const std::string current = toMessageText(m_composeEdit->toPlainText());
            if (copy && (quorvel::withoutLeadingWhitespace(current).empty() || m_bComposeReplaceable)) {
                setComposeText(toBoxText(*copy));
            }
        }
    }
    focusComposeSelectAll();
}

bool CZx20View::writeCopyFile(const std::optional<std::string>& path, const std::string& text) {
    if (!path) {
        return true;  // no file for such a name; the send goes on
    }
    std::string reason;
    if (quorvel::writeCopyFile(*path, text, &reason)) {
        return true;
    }
    quorvel::AppMessageBox::show(this,
                                 QStringLiteral("Cannot write the file %1:\r\n%2\r\n\r\nThe message has not been sent.")
                                     .arg(QFile::decodeName(QByteArray::fromStdString(*path)), QtUiPort::toText(reason)),
                                 {}, quorvel::AppMessageBox::Icon::Critical);
    return false;
}

void CZx20View::send() {
    const std::string typed = QtUiPort::toBytes(m_destinationCombo->currentText());
    const std::string destination(quorvel::withoutLeadingWhitespace(typed));
    if (destination.empty()) {
        m_destinationCombo->setFocus();
        quorvel::Sound::playEvent(QStringLiteral("SystemQuestion"));
        return;
    }
    const std::string text = toMessageText(m_composeEdit->toPlainText());

    const QString destinationText = QtUiPort::toText(destination);
    int item = m_destinationCombo->findPrefix(destinationText);
    const int selected = m_destinationCombo->currentIndex();
    if (selected >= 0 && m_destinationCombo->itemText(selected) == destinationText) {
        item = selected;
    }
    const int value = m_destinationCombo->itemValue(item);

    // The copy of the text is written only for a send that goes out.
    std::string addresses;
    std::optional<std::string> copyPath;
    if (destination == kAllUsersItem && value == CDestinationCombo::kAllUsersValue) {
        copyPath = copyFilePath(true, {});
        addresses = m_strAllUsers;
    } else if (item >= 0 && value >= CDestinationCombo::kFirstGroupValue) {
        // The copy is named after the group found, so that picking the group brings it back
        // even when the user typed only the start of its name or other letter case.
        copyPath = copyFilePath(false, itemInnerName(m_destinationCombo->itemText(item)));
        const std::size_t group = std::size_t(value - CDestinationCombo::kFirstGroupValue);
        addresses = group < m_arrGroupMembers.size() ? m_arrGroupMembers[group] : std::string();
    } else {
        addresses = destination;
    }

    // A group without active members, or separators alone, name nobody: asking again beats
    // reporting a send to no one as successful.
    if (!quorvel::namesAnyAddress(addresses)) {
        m_destinationCombo->setFocus();
        emit statusMessage(QStringLiteral("Nobody to send to: no active address in this destination!"));
        quorvel::Sound::playEvent(QStringLiteral("SystemQuestion"));
        return;
    }
    const std::string body = quorvel::buildMessageBody(m_strFullName, destination, text, m_strSignature);
    std::string record = quorvel::wire::encode(m_strFullName, body, m_strSystemName, m_strPop3Server1);
    // A record no receiver takes is not sent at all: every receiver would throw it away.
    if (const std::string refusal = quorvel::sendRefusal(record.size()); !refusal.empty()) {
        quorvel::AppMessageBox::show(this, QtUiPort::toText(refusal), {}, quorvel::AppMessageBox::Icon::Warning);
        return;
    }
    if (!writeCopyFile(copyPath, text)) {
        return;
    }

    m_dwSendStart = m_clock.tickMs();
    emit elapsedText(elapsedTimeText(0));
    m_elapsedTimer->start();
    (new quorvel::CSendThread(m_ui, quorvel::CSendThread::Mode::Reporting, std::move(addresses), std::move(record),
                              m_profile))
        ->start();

    m_bComposeReplaceable = 1;
    focusComposeSelectAll();
}

// ---- Arrivals.

void CZx20View::receiveMessage(const quorvel::IncomingMessage& message, bool remote) {
    takeArrival(message, remote);
    presentArrivals();
}

// Records from the listener are taken into the list at once, but shown, counted and sounded
// at most ten times a second: the user sees the same as after each of them, and a flood
// costs the window little.
void CZx20View::receiveMessages(const std::vector<quorvel::MessageHandOver::Item>& batch) {
    for (const quorvel::MessageHandOver::Item& item : batch) {
        takeArrival(item.message, item.remote);
    }
    if (m_presentTimer->isActive()) {
        return;
    }
    const qint64 sinceLast = m_lastPresented.isValid() ? m_lastPresented.elapsed() : kPresentIntervalMs;
    if (sinceLast >= kPresentIntervalMs) {
        presentArrivals();
    } else {
        m_presentTimer->start(int(kPresentIntervalMs - sinceLast));
    }
}

void CZx20View::takeArrival(const quorvel::IncomingMessage& message, bool remote) {
    // Everything below works on a copy of its own, whoever owns the record handed in.
    const quorvel::IncomingMessage arrival = message;
    if (m_nMessageCount >= kArrivalLimit) {
        refuseWhenFull(arrival, remote);
        m_bComposeRefreshPending = false;
        m_bSoundPending = true;
        return;
    }
    const quorvel::wire::Decoded decoded = quorvel::wire::decode(arrival.text);
    m_stArrival = m_clock.now();
    if (!passesFilters(decoded)) {
        return;
    }
    const int slot = acceptIntoList(decoded, arrival.peerAddress);
    // With "DontAutoLast" the display stays on what the user is reading, unless there was nothing.
    if (!m_bDontAutoLast || m_nMessageCount == 0) {
        m_nShowPending = slot;
    }
    m_nMessageCount = slot;
    m_bArrivalPending = m_bComposeRefreshPending = m_bSoundPending = true;
}

void CZx20View::presentArrivals() {
    m_presentTimer->stop();
    m_lastPresented.start();
    if (m_nShowPending > 0) {
        showMessage(m_nShowPending);
        m_nShowPending = 0;
    }
    if (m_bArrivalPending) {
        popUpOnArrival();
        UpdateCountDisplay();
    }
    if (m_bComposeRefreshPending) {
        refreshComposeFromCurrent();
    }
    if (m_bSoundPending) {
        playArrivalSound();
    }
    m_bArrivalPending = m_bComposeRefreshPending = m_bSoundPending = false;
}

// The list is full: the message is dropped and the compose box says so. A draft the user
// is writing is kept, together with the destination it is meant for.
void CZx20View::refuseWhenFull(const quorvel::IncomingMessage& arrival, bool remote) {
    if (m_bComposeReplaceable) {
        setComposeText(toBoxText(kListFullText));
        if (remote) {
            m_destinationCombo->setEditText(QtUiPort::toText(arrival.peerAddress));
        }
    }
}

// A rejected message is neither stored, shown nor sounded.
bool CZx20View::passesFilters(const quorvel::wire::Decoded& decoded) const { return decoded.standard; }

int CZx20View::acceptIntoList(const quorvel::wire::Decoded& decoded, const std::string& peerAddress) {
    const int slot = m_nMessageCount + 1;
    quorvel::StoredMessage& stored = m_messages[std::size_t(slot)];
    stored.text = m_formatter.longDate(m_stArrival) + ", " + m_formatter.timeWithSeconds(m_stArrival) + "\r\n" +
                  decoded.body;
    stored.sender = quorvel::senderKey(decoded.senderName, peerAddress);
    stored.filePath.clear();
    return slot;
}

void CZx20View::showMessage(int k) {
    m_displayEdit->setPlainText(toBoxText(quorvel::breakLongLines(m_messages[std::size_t(k)].text)));
    m_nCurrentMessage = k;
}

void CZx20View::popUpOnArrival() {
    if (!m_bAutoAnswer && m_bPopup) {
        emit popUpRequested();
    }
}

// An untouched compose box is prepared as the reply to the message on display.
void CZx20View::refreshComposeFromCurrent() {
    if (!m_bComposeReplaceable || m_bAutoAnswer || m_nCurrentMessage <= 0) {
        return;
    }
    const quorvel::StoredMessage& current = m_messages[std::size_t(m_nCurrentMessage)];
    m_destinationCombo->setEditText(QtUiPort::toText(current.sender));
    setComposeText(toBoxText(quorvel::QuoteMessage(quorvel::breakLongLines(current.text))));
    focusComposeSelectAll();
}

// A sound file given by a relative path lies in the data folder; one that cannot be played
// gives the desktop's beep.
void CZx20View::playArrivalSound() {
    if (!m_bEnableSound) {
        return;
    }
    const QString file = QFile::decodeName(QByteArray::fromStdString(m_strSoundFile));
    const bool relative = !file.isEmpty() && QFileInfo(file).isRelative();
    quorvel::Sound::playFile(
        relative ? QFile::decodeName(QByteArray::fromStdString(quorvel::dataFolderPath())) + file : file);
}

// ---- Parts of the view that later work fills in.

void CZx20View::onGroupCommand(int) {
    // Filing the shown message's sender into a group needs a shown message, which only
    // arrivals provide; it comes with them.
}
