#pragma once
// What the main frame tests share: a view that records what the frame asks of it, and a
// settings store, UI port and frame of their own for every test.
#include <memory>
#include <mutex>

#include <QList>
#include <QPair>
#include <QTemporaryDir>
#include <QWidget>

#include "core/platform/ProfileStore.h"
#include "core/platform/UiPort.h"
#include "gui/app/CMainFrame.h"
#include "gui/desktop/QtUiPort.h"
#include "gui/view/FrameView.h"
#include "gui/widgets/CommandIds.h"

namespace quorvel::test {

// A view that handles the group commands and records what the frame asks of it.
class RecordingView final : public quorvel::FrameView {
public:
    bool handlesCommand(int id) const override {
        return id >= quorvel::command::FirstGroup && id <= quorvel::command::LastGroup;
    }
    bool isCommandEnabled(int) const override { return true; }
    void runCommand(int id) override { commands.append(id); }
    bool popupOnReceipt() const override { return false; }
    void stopElapsedTimer(quorvel::SendRequestId requestId) override { timerStops.append(requestId); }
    void endSplitDrag() override { ++dragEnds; }
    void ReloadSettings() override { ++settingsReloads; }
    void reloadDestinationsKeepingSender() override { ++destinationReloads; }
    void setDestinationText(const QString& text) override { destinationTexts.append(text); }
    std::shared_ptr<quorvel::ArrivalSink> arrivalSink() override { return sink; }
    void showHeldMessage(int k) override { shownMessages.append(k); }

    // Records every record handed to it, on whatever thread, and acknowledges it.
    struct RecordingSink final : quorvel::ArrivalSink {
        bool receive(const quorvel::IncomingMessage& message, bool remote) override {
            std::lock_guard lock(mutex);
            received.append({message, remote});
            return true;
        }
        QList<QPair<quorvel::IncomingMessage, bool>> taken() const {
            std::lock_guard lock(mutex);
            return received;
        }
        mutable std::mutex mutex;
        QList<QPair<quorvel::IncomingMessage, bool>> received;
    };

    QList<int> commands;
    QList<int> shownMessages;                  // the held messages the frame asked to show
    QStringList destinationTexts;              // what the frame put into the destination box
    QList<quorvel::SendRequestId> timerStops;  // the request ids the view was told of
    int dragEnds = 0, settingsReloads = 0, destinationReloads = 0;
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
};

// A fresh profile and port; create() builds the frame around a recording view.
struct FrameFixture {
    QTemporaryDir dir;
    std::unique_ptr<quorvel::ProfileStore> store =
        quorvel::ProfileStore::open((dir.path() + QStringLiteral("/registry.db")).toStdString());
    quorvel::Profile profile{*store};
    quorvel::QtUiPort ui;
    std::unique_ptr<quorvel::CMainFrame> frame;
    RecordingView* view = nullptr;

    // The frame starts no listener unless a test gives it a starter of its own, and its
    // suspend and resume notices are short.
    void create() {
        frame = std::make_unique<quorvel::CMainFrame>(profile, ui);
        frame->setListenerStarter([] { return std::shared_ptr<quorvel::ReceiveThreadControl>(); });
        frame->setNoticeDuration(10);
        view = new RecordingView;
        frame->setView(view);
    }
};

}  // namespace quorvel::test
