#pragma once
// The application object: opens the settings store, keeps the program to one copy per
// user, makes the data folder, fills the user's identity on a first start and opens the
// main window. The end of the session, announced by the session manager or by SIGTERM or
// SIGHUP, ends the program as Exit does.
#include <memory>
#include <optional>
#include <string>

#include <QApplication>
#include <QLockFile>

#include "core/platform/ExitWatchdog.h"

namespace quorvel {

class CMainFrame;
class CZx20View;
class HistoryAging;
class HistoryNotices;
class HistoryWriter;
class Profile;
class ProfileStore;
class QtUiPort;
class SingleCopyChannel;
class SleepWatcher;

// A system suspend stops the frame's listener and timers; resume starts them again.
void followSystemSleep(const SleepWatcher& watcher, CMainFrame& frame);
// "&Preferences..." opens the Preferences sheet on the profile, with the frame's E-mail page.
void offerPreferences(CMainFrame& frame, Profile& profile);
// "Address &Book..." opens the Address Book on the profile's address book.
void offerAddressBook(CMainFrame& frame, Profile& profile);

class QuorvelApplication : public QApplication {
    Q_OBJECT
public:
    QuorvelApplication(int& argc, char** argv);
    // Releases workers still waiting for a box, stops the workers and joins them, then
    // closes the window and the store; within a few seconds, whatever is in flight (see the
    // limits in the source).
    ~QuorvelApplication() override;

    // Runs the start-up. False when the program ends at once with exitCode(): another
    // copy was brought forward (0), or a failure was shown to the user (1), among them
    // another copy that runs but cannot be reached on its channel.
    bool initInstance();
    int exitCode() const { return m_exitCode; }

    const std::string& dataFolder() const { return m_dataFolder; }
    CMainFrame* mainFrame() const { return m_frame.get(); }
    // The single-copy channel, once start-up has made it.
    SingleCopyChannel* channel() const { return m_channel; }

    // What a start says when another copy runs but cannot be brought forward, and what a
    // copy says that runs without a channel, for reason.
    static QString channelUnreachableText(const QString& reason);
    static QString channelNotMadeText(const QString& reason);

private:
    // Tells the user (a box, and standard error) and ends the start-up with exit code 1.
    bool fail(const QString& text);
    // Writes what is left to write and ends the process, destroying nothing.
    [[noreturn]] void endWithWorkersRunning();
    // Opens the history and hands its writer to view.
    void startHistory(CZx20View& view);

    // Armed as the program ends; first, so that it goes last.
    std::optional<ExitWatchdog> m_exitWatchdog;
    int m_exitCode = 0;
    std::string m_dataFolder;
    std::unique_ptr<ProfileStore> m_store;
    std::unique_ptr<QLockFile> m_instanceLock;  // held while this copy runs
    std::unique_ptr<Profile> m_profile;
    std::unique_ptr<QtUiPort> m_ui;
    SingleCopyChannel* m_channel = nullptr;
    std::unique_ptr<CMainFrame> m_frame;
    // The history's writer; the view's desk and composer share it. Null when not recording.
    std::shared_ptr<HistoryWriter> m_history;
    // Keeps the age limit while the program runs; null when not recording.
    std::unique_ptr<HistoryAging> m_historyAging;
    HistoryNotices* m_historyNotices = nullptr;  // the frame's child
};

}  // namespace quorvel
