#pragma once
// The program's process-wide stand-ins set for a test, and all put back when the guard goes:
// - message boxes and modal dialogs are recorded instead of shown (TestBoxes): each takes
//   the next queued answer, else its default button; a dialog is handed to the inspector;
// - sounds are recorded instead of played (sounds: "event:NAME", "file:PATH");
// - addresses go to the desktop's opener (under ctest, tests/fakebin's) unless the test
//   sets its own;
// - the desktop has no notification area unless the test says so (setTrayAvailable);
// - help looks for its viewer afresh, in the real manual folders;
// - every worker thread starts.
// A fixture holds one guard per test: made in init(), gone in cleanup().
#include <deque>
#include <functional>
#include <optional>

#include <QDialog>
#include <QList>
#include <QStringList>

#include "core/platform/WorkerThread.h"
#include "gui/desktop/AppMessageBox.h"
#include "gui/desktop/Shell.h"
#include "gui/desktop/Sound.h"
#include "gui/desktop/TrayController.h"
#include "gui/ui/HelpLauncher.h"

namespace quorvel::test {

// The message boxes of the running test, recorded instead of shown.
class TestBoxes {
public:
    static const QList<AppMessageBox::Shown>& shown() { return state().shown; }
    // Queued; taken by the next boxes in turn.
    static void setNextAnswer(AppMessageBox::Answer answer) { state().answers.push_back(answer); }
    // Called with every dialog run instead of running it; the dialog's result is Accepted.
    static void setDialogInspector(std::function<void(QDialog&)> inspector) {
        state().inspector = std::move(inspector);
    }
    // Forgets the answers, the records and the inspector.
    static void clear() { state() = {}; }

    static AppMessageBox::Presenter& presenter() {
        static Recorder recorder;
        return recorder;
    }

private:
    struct State {
        std::deque<AppMessageBox::Answer> answers;
        std::function<void(QDialog&)> inspector;
        QList<AppMessageBox::Shown> shown;
    };
    static State& state() {
        static State recorded;
        return recorded;
    }

    class Recorder final : public AppMessageBox::Presenter {
    public:
        AppMessageBox::Answer show(QWidget*, const AppMessageBox::Shown& box,
                                   AppMessageBox::Answer defaultAnswer) override {
            State& s = state();
            s.shown.append(box);
            if (s.answers.empty())
                return defaultAnswer;
            const AppMessageBox::Answer answer = s.answers.front();
            s.answers.pop_front();
            return answer;
        }
        void inform(QWidget*, const AppMessageBox::Shown& box) override { state().shown.append(box); }
        int execDialog(QDialog& dialog, const AppMessageBox::Shown& box) override {
            state().shown.append(box);
            // A copy, so that an inspector may open further dialogs or set another one.
            const auto inspector = state().inspector;
            if (inspector)
                inspector(dialog);
            return QDialog::Accepted;
        }
    };
};

class SeamGuard {
public:
    SeamGuard() {
        TestBoxes::clear();
        AppMessageBox::setPresenter(&TestBoxes::presenter());
        Sound::setPlayer([this](const QString& sound) { sounds.append(sound); });
        Shell::setOpener(nullptr);
        Shell::setGraceMs(Shell::kGraceMs);
        setTrayAvailable(false);
        HelpLauncher::forgetViewer();
        HelpLauncher::setManualFolders(std::nullopt);
        WorkerThread::setStartLimit(nullptr);
    }
    ~SeamGuard() {
        AppMessageBox::setPresenter(nullptr);
        TestBoxes::clear();
        Sound::setPlayer(nullptr);
        Sound::setClock(nullptr);
        Shell::setOpener(nullptr);
        Shell::setGraceMs(Shell::kGraceMs);
        TrayController::setAvailabilityProbe(nullptr);
        HelpLauncher::forgetViewer();
        HelpLauncher::setManualFolders(std::nullopt);
        WorkerThread::setStartLimit(nullptr);
    }
    SeamGuard(const SeamGuard&) = delete;
    SeamGuard& operator=(const SeamGuard&) = delete;

    static void setTrayAvailable(bool available) {
        TrayController::setAvailabilityProbe([available] { return available; });
    }

    QStringList sounds;
};

}  // namespace quorvel::test
