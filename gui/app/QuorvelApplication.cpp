#include "gui/app/QuorvelApplication.h"

#include <algorithm>
#include <chrono>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QThread>
#include <QTimer>

#include "core/history/HistoryStartup.h"
#include "core/history/HistoryStore.h"
#include "core/history/HistoryWriter.h"
#include "core/net/CReceiveThread.h"
#include "core/platform/Clock.h"
#include "core/platform/ExitWatchdog.h"
#include "core/platform/Paths.h"
#include "core/platform/ProfileStore.h"
#include "core/platform/ProgramStore.h"
#include "core/platform/WorkerThread.h"
#include "core/settings/ProfileValues.h"
#include "core/settings/UserIdentity.h"
#include "gui/addressbook/AddressBookDialog.h"
#include "gui/app/CMainFrame.h"
#include "gui/app/FrameDiscovery.h"
#include "gui/app/FrameMail.h"
#include "gui/app/HistoryAging.h"
#include "gui/app/HistoryNotices.h"
#include "gui/desktop/AppMessageBox.h"
#include "gui/desktop/QtUiPort.h"
#include "gui/desktop/Resources.h"
#include "gui/desktop/SingleCopyChannel.h"
#include "gui/desktop/SleepWatcher.h"
#include "gui/desktop/TerminationSignals.h"
#include "gui/desktop/TextConversion.h"
#include "gui/preferences/CMyPropertySheet.h"
#include "gui/view/CZx20View.h"
#include "gui/widgets/CommandPictures.h"
#include "gui/widgets/IconMenuStyle.h"

namespace quorvel {
namespace {

// The end of the program (Exit, the end of the session, SIGTERM, SIGHUP) waits at most this
// long for the listener and the workers, which need a fraction of a second when asked to
// stop; then at most this long for the history's last writes; and the process ends in any
// case when the whole limit has passed.
constexpr std::chrono::milliseconds kWorkerStopLimit{3000};
constexpr std::chrono::milliseconds kHistoryFlushLimit{1000};
constexpr std::chrono::milliseconds kExitLimit{4500};

// Whether this system can make TCP/IP sockets at all.
bool socketsAvailable() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Started minimised: the X toolkit's "-iconic", as desktop and autostart entries pass it.
bool startedMinimised(const QStringList& arguments) {
    return arguments.contains(QStringLiteral("-iconic")) || arguments.contains(QStringLiteral("--iconic"));
}

// The arrival sound "receive.wav" ships with the program; a copy in the data folder is what
// the "SoundFile" setting names by default, and the user may replace it there.
void installDefaultSound(const QString& dataFolder) {
    const QString target = dataFolder + QStringLiteral("receive.wav");
    if (QFileInfo::exists(target) || !QFile::copy(QStringLiteral(":/sounds/receive.wav"), target))
        return;
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}  // namespace

void followSystemSleep(const SleepWatcher& watcher, CMainFrame& frame) {
    QObject::connect(&watcher, &SleepWatcher::suspending, &frame, &CMainFrame::onSuspend);
    QObject::connect(&watcher, &SleepWatcher::resumed, &frame, &CMainFrame::onResume);
}

void offerPreferences(CMainFrame& frame, Profile& profile) {
    frame.setPreferencesSheet([&profile](CMainFrame& owner) {
        CMyPropertySheet sheet(profile, &owner);
        owner.mail().addPage(sheet);
        AppMessageBox::execDialog(sheet);
    });
}

void offerAddressBook(CMainFrame& frame, Profile& profile) {
    frame.setAddressBookDialog([&profile](CMainFrame& owner) {
        discovery::DiscoveryService& service = owner.discovery().service();
        AddressBookDialog dialog(profile, &owner, [&service](const std::string& host) { return service.online(host); });
        AppMessageBox::execDialog(dialog);
    });
}

QuorvelApplication::QuorvelApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("QuorvelMessenger"));
    setApplicationVersion(QStringLiteral("2.0"));
    setOrganizationName(QStringLiteral("Quorvel International"));
    setDesktopFileName(QStringLiteral("quorvel-messenger"));
    // The window lives on in the tray; only the frame decides when the program ends.
    setQuitOnLastWindowClosed(false);
}

QuorvelApplication::~QuorvelApplication() {
    // However the program ends, it ends within kExitLimit of here, whatever is in flight.
    m_exitWatchdog.emplace(kExitLimit, m_exitCode);
    const auto workersDeadline = std::chrono::steady_clock::now() + kWorkerStopLimit;
    const auto msLeft = [&workersDeadline] {
        return std::max<long long>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(workersDeadline - std::chrono::steady_clock::now())
                   .count());
    };
    std::shared_ptr<ReceiveThreadControl> listener = m_frame ? m_frame->listener() : nullptr;
    if (m_frame)
        m_frame->stopListener();
    // The closed port takes no more records. Every record acknowledged so far was decided
    // (and, when messages are kept, stored) before its acknowledgement went out.
    if (m_ui)
        m_ui->close();
    if (listener)
        listener->waitForEnd(msLeft());
    // Sends, automatic replies and mail checks still under way are asked to stop: each leaves
    // the network within a fraction of a second and its thread is joined. What they report
    // meanwhile reaches the closed port, which shows nothing.
    if (!WorkerThread::stopAll(msLeft()))
        endWithWorkersRunning();
    m_historyAging.reset();
    m_frame.reset();
    // Writes what is still queued, then closes the history.
    m_history.reset();
}

// A worker that did not end when asked (one waiting for a disk, say) may still use what the
// window made: the arrival desk, the port, the history's writer. Destroying any of it under
// it would crash the program as it ends, so nothing is destroyed: what the program keeps is
// written, and the process ends at once. The settings were written as they were set, the
// window placement by Exit, every message kept when it arrived (before its sender heard
// "yes"); only the history's queue is left to write.
void QuorvelApplication::endWithWorkersRunning() {
    qWarning("%d workers did not end when asked to; the program ends without them", WorkerThread::running());
    if (m_history && !m_history->flush(kHistoryFlushLimit))
        qWarning("The last messages could not be written into the history");
    if (m_instanceLock)
        m_instanceLock->unlock();
    endProcessNow(m_exitCode);
}

// The history's writer is there before any message arrives; its own thread opens the file,
// so that the start waits for none of it. A history that cannot be used changes nothing but
// that messages are not recorded, which the status bar says.
void QuorvelApplication::startHistory(CZx20View& view) {
    if (!m_historyNotices) {
        m_historyNotices = new HistoryNotices(*m_frame);
        // Nothing is ever written: the writer goes, and turning "Keep a history" on asks again.
        connect(m_historyNotices, &HistoryNotices::unusable, this, [this, &view] {
            m_historyAging.reset();
            m_history.reset();
            view.setHistory(nullptr);
        });
    }
    HistoryStartupOptions options;
    options.days = settings::HistoryDays.read(*m_profile);
    options.nowMs = SystemClock::instance().wallMs();
    HistoryStartup startup =
        quorvel::startHistory(HistoryStore::defaultPath(), settings::KeepHistory.read(*m_profile) != 0, options,
                              m_historyNotices->reporter());
    m_history = std::move(startup.writer);
    m_historyAging.reset();
    if (m_history)
        m_historyAging = std::make_unique<HistoryAging>(
            std::move(startup.store), [profile = m_profile.get()] { return settings::HistoryDays.read(*profile); },
            [frame = m_frame.get()](const QString& text) { frame->setReportText(text); });
    view.setHistory(m_history);
}

QString QuorvelApplication::channelUnreachableText(const QString& reason) {
    return QStringLiteral("QuorvelMessenger is already running, but its window cannot be brought forward: ") + reason +
           u'.';
}

QString QuorvelApplication::channelNotMadeText(const QString& reason) {
    return QStringLiteral("Starting QuorvelMessenger again will not bring this window forward: ") + reason + u'.';
}

bool QuorvelApplication::fail(const QString& text) {
    // Also where no box can be seen (a start from a terminal, a session without a display).
    qWarning("%s", qUtf8Printable(text));
    AppMessageBox::show(nullptr, text, {}, AppMessageBox::Icon::Critical);
    m_exitCode = 1;
    return false;
}

bool QuorvelApplication::initInstance() {
    initResources();
    setWindowIcon(QIcon(QStringLiteral(":/icons/quorvel.svg")));
    setStyle(new widgets::IconMenuStyle);

    if (!socketsAvailable())
        return fail(QStringLiteral("Windows sockets initialization failed."));

    const std::string storePath = ProfileStore::defaultPath();
    ProgramStoreOpening opening = openProgramStore(storePath);
    if (!opening.store)
        return fail(toText(storeOpenFailureText(storePath, opening.error, opening.failure)));
    m_store = std::move(opening.store);
    m_profile = std::make_unique<Profile>(*m_store);

    // Another copy on this store comes forward instead of this one. The store's lock decides
    // between copies started at the same moment; a copy that finds it held waits a little for
    // the holder's channel, which may still be starting.
    // Without a private folder for the channel the program runs without one: the lock still
    // keeps it to one copy, but a second start cannot bring this one forward. Either side
    // says so, never a start that ends in silence.
    QString channelRefusal;
    const QString channelName = SingleCopyChannel::pathFor(QString::fromStdString(storePath), &channelRefusal);
    if (channelName.isEmpty())
        channelRefusal = QStringLiteral("no private folder for its channel (") + channelRefusal + u')';
    m_instanceLock = std::make_unique<QLockFile>(QString::fromStdString(storePath) + QStringLiteral(".lock"));
    m_instanceLock->setStaleLockTime(0);
    if (!m_instanceLock->tryLock(0)) {
        if (m_instanceLock->error() == QLockFile::LockFailedError) {
            bool answered = false;
            for (int attempt = 0; attempt < 50 && !channelName.isEmpty() && !answered; ++attempt) {
                answered = SingleCopyChannel::askToRestore(channelName, 100);
                if (!answered)
                    QThread::msleep(100);
            }
            if (!answered)
                return fail(channelUnreachableText(
                    channelName.isEmpty() ? channelRefusal : QStringLiteral("it does not answer on ") + channelName));
            m_exitCode = 0;
            return false;
        }
        // A folder that takes no lock file (read-only): a copy already running answers on
        // its channel.
        if (!channelName.isEmpty() && SingleCopyChannel::askToRestore(channelName, 500)) {
            m_exitCode = 0;
            return false;
        }
    }
    // Holding the lock, no other copy serves this store: a channel socket left by a copy
    // that is gone is replaced, and "ClassName" names the channel of the copy now running.
    m_channel = new SingleCopyChannel(this);
    QString channelProblem;
    if (channelName.isEmpty())
        channelProblem = channelRefusal;
    else if (m_channel->listen(channelName))
        initialization::ClassName.write(*m_profile, toBytes(m_channel->name()));
    else
        channelProblem = QStringLiteral("cannot listen on ") + channelName;

    m_dataFolder = dataFolderPath();
    createFolders(messagesFolderPath());
    installDefaultSound(QFile::decodeName(QByteArray::fromStdString(m_dataFolder)));

    fillUserIdentity(*m_profile, accountFullName(), hostName());

    m_ui = std::make_unique<QtUiPort>();
    m_frame = std::make_unique<CMainFrame>(*m_profile, *m_ui);
    auto* view = new CZx20View(*m_profile, *m_ui);
    m_frame->setView(view);
    startHistory(*view);
    connect(view, &CZx20View::historyWanted, this, [this, view] { startHistory(*view); });
    offerPreferences(*m_frame, *m_profile);
    offerAddressBook(*m_frame, *m_profile);
    connect(m_frame.get(), &CMainFrame::closedForGood, this, &QApplication::quit, Qt::QueuedConnection);
    connect(m_channel, &SingleCopyChannel::restoreRequested, m_frame.get(), &CMainFrame::onRestore);
    // The end of the session, however it is announced, ends the program as Exit does:
    // the window placement and the tool bar are saved on the way.
    const auto endOfSession = [this] {
        if (!m_frame->isExiting())
            m_frame->onExit();
    };
    connect(this, &QGuiApplication::commitDataRequest, m_frame.get(), endOfSession);
    connect(new TerminationSignals(this), &TerminationSignals::received, m_frame.get(), endOfSession);
    followSystemSleep(*new SleepWatcher(this), *m_frame);

    if (!channelProblem.isEmpty()) {
        const QString notice = channelNotMadeText(channelProblem);
        qWarning("%s", qUtf8Printable(notice));
        QTimer::singleShot(0, m_frame.get(), [this, notice] {
            AppMessageBox::inform(m_frame.get(), notice, AppMessageBox::Icon::Warning);
        });
    }
    // Said once, in a box that waits for nobody: the program works on with what is stored.
    if (!opening.readOnlyReason.empty()) {
        const QString notice = toText(readOnlyStoreNotice(storePath, opening.readOnlyReason));
        QTimer::singleShot(0, m_frame.get(), [this, notice] { AppMessageBox::inform(m_frame.get(), notice); });
    }

    if (startedMinimised(arguments())) {
        // The view starts its work when first shown; a window that starts in the tray
        // still has to listen.
        m_frame->showMinimized();
        m_frame->minimizeToTray();
    } else {
        m_frame->show();
    }
    return true;
}

}  // namespace quorvel
