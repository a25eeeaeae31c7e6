/*
 * Runs apply on a repeating timer that the constructor starts. Each run asks the callbacks for the
 * day limit and the current store. It then has the store forget entries older than that many days,
 * measured from the wall clock's time in milliseconds.
 */
#include "gui/app/HistoryAging.h"

#include <QTimer>

#include "core/history/HistoryStore.h"
#include "core/platform/Clock.h"
#include "gui/desktop/TextConversion.h"

namespace quorvel {

HistoryAging::HistoryAging(std::function<std::shared_ptr<HistoryStore>()> store, std::function<int()> days,
                           std::function<void(const QString&)> failed, std::chrono::milliseconds period,
                           QObject* parent)
    : QObject(parent), m_store(std::move(store)), m_days(std::move(days)), m_failed(std::move(failed)) {
    auto* timer = new QTimer(this);
    timer->setInterval(period);
    connect(timer, &QTimer::timeout, this, &HistoryAging::apply);
    timer->start();
}

void HistoryAging::apply() {
    // A missing days callback counts as a limit of 0. Any limit of 0 or less, a missing store
    // callback or a null store ends the run before the store is asked.
    const int days = m_days ? m_days() : 0;
    const std::shared_ptr<HistoryStore> store = days > 0 && m_store ? m_store() : nullptr;
    if (!store)
        return;
    const HistoryResult<std::int64_t> forgotten = store->forgetOlderThan(days, SystemClock::instance().wallMs());
    // A failure is passed on only when a failed callback was given; nothing is retried before the
    // next tick.
    if (!forgotten.ok() && m_failed)
        m_failed(toText(forgotten.error));
}

}  // namespace quorvel
