// The history's age limit kept while the program runs: what grows older than the limit as it
// stands is forgotten on the next round, and nothing while the limit is 0.
#include <chrono>
#include <memory>

#include <QTemporaryDir>
#include <QTest>

#include "core/history/HistoryStore.h"
#include "core/platform/Clock.h"
#include "gui/app/HistoryAging.h"

using namespace quorvel;

namespace {

constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;

HistoryEntry received(std::int64_t timeMs, const std::string& text) {
    return {timeMs, HistoryDirection::Received, "bob", "Bob", text, {}};
}

std::size_t found(HistoryStore& store, const std::string& word) { return store.search(word, 10).value.size(); }

}  // namespace

class HistoryAgingTest : public QObject {
    Q_OBJECT
private slots:
    void forgetsWhatGrewOlderThanTheLimitAsItStands();
};

void HistoryAgingTest::forgetsWhatGrewOlderThanTheLimitAsItStands() {
    QTemporaryDir dir;
    HistoryOpening opening = HistoryStore::open(dir.filePath(QStringLiteral("history.db")).toStdString());
    QVERIFY2(opening.store, opening.error.c_str());
    std::shared_ptr<HistoryStore> store = std::move(opening.store);
    const std::int64_t now = SystemClock::instance().wallMs();
    QCOMPARE(store->insert({received(now - 10 * kDayMs, "ancient"), received(now - kDayMs, "yesterday")}),
             std::string());

    int days = 0;
    int asked = 0;
    QStringList failures;
    HistoryAging aging([store] { return store; },
                       [&days, &asked] {
                           ++asked;
                           return days;
                       },
                       [&failures](const QString& text) { failures << text; }, std::chrono::milliseconds(20));
    QTRY_VERIFY(asked >= 2);  // it has gone round more than once
    QCOMPARE(found(*store, "ancient"), std::size_t(1));

    days = 7;
    QTRY_COMPARE(found(*store, "ancient"), std::size_t(0));
    QCOMPARE(found(*store, "yesterday"), std::size_t(1));
    QVERIFY(failures.isEmpty());
}

QTEST_MAIN(HistoryAgingTest)
#include "history_aging_test.moc"
