#pragma once
// What the main view tests share: a settings store of their own, a clock the test moves,
// a UI port that records the workers' reports (RecordingUiPort.h), and the view built on
// them with message boxes and sounds recorded instead of shown or played.
#include <atomic>
#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "core/platform/Clock.h"
#include "core/platform/Paths.h"
#include "core/platform/ProfileStore.h"
#include "core/platform/WorkerThread.h"
#include "core/settings/ProfileValues.h"
#include "gui/desktop/AppMessageBox.h"
#include "gui/desktop/Sound.h"
#include "gui/view/CZx20View.h"
#include "support/LoopbackReceiver.h"
#include "support/RecordingUiPort.h"
#include "support/SeamGuard.h"

namespace quorvel::test {

class FakeClock final : public quorvel::Clock {
public:
    std::int64_t tickMs() const override { return tick.load(); }
    std::time_t now() const override { return wall.load(); }
    std::atomic<std::int64_t> tick{500000};
    std::atomic<std::time_t> wall{1700000000};
};

// A fresh store, a fresh data folder and a view on them; the view is built by makeView()
// so a test can prepare the store first.
class ViewFixture {
public:
    ViewFixture() {
        store = quorvel::ProfileStore::open(QDir(dir.path()).filePath(QStringLiteral("registry.db")).toStdString());
        profile = std::make_unique<quorvel::Profile>(*store);
        // Replies the view sends by itself (a full list's "Sorry", auto-answer) go to the
        // peer at this port: one nobody listens on, never a copy of the program running on
        // this machine at the default port.
        quorvel::settings::TcpPort.write(*profile, closedPort());
        QDir data(QString::fromStdString(quorvel::dataFolderPath()));
        data.removeRecursively();
        quorvel::createFolders(quorvel::dataFolderPath());
    }
    ~ViewFixture() {
        view.reset();
        quorvel::WorkerThread::waitForAll(20000);
    }

    CZx20View& makeView(int width = 305, int height = 400) {
        view = std::make_unique<CZx20View>(*profile, ui, nullptr, clock);
        view->resize(width, height);
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get())) {
            qWarning("view not exposed");
        }
        view->activateWindow();
        if (!QTest::qWaitForWindowActive(view.get())) {
            qWarning("view not active");
        }
        return *view;
    }

    template <typename T>
    T* control(const char* name) const {
        return view->findChild<T*>(QString::fromLatin1(name));
    }

    static QString dataFile(const QString& name) { return QString::fromStdString(quorvel::dataFolderPath()) + name; }

    SeamGuard seams;  // first made, last gone
    QStringList& sounds = seams.sounds;
    QTemporaryDir dir;
    std::unique_ptr<quorvel::ProfileStore> store;
    std::unique_ptr<quorvel::Profile> profile;
    FakeClock clock;
    RecordingUiPort ui;
    std::unique_ptr<CZx20View> view;
};

}  // namespace quorvel::test
