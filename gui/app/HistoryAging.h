#pragma once
// The history's age limit as time goes on: a program left running for weeks forgets, once
// an hour, what has grown older than the days it keeps messages, as a start would.
#include <chrono>
#include <functional>
#include <memory>

#include <QObject>
#include <QString>

namespace quorvel {

class HistoryStore;

class HistoryAging : public QObject {
    Q_OBJECT
public:
    // store gives the history as it stands now (null while it is not open); days gives the
    // limit (0: forget nothing); failed is told, on this thread, why old messages could not
    // be forgotten.
    HistoryAging(std::function<std::shared_ptr<HistoryStore>()> store, std::function<int()> days,
                 std::function<void(const QString&)> failed, std::chrono::milliseconds period = std::chrono::hours(1),
                 QObject* parent = nullptr);

    // Forgets now what is older than the limit.
    void apply();

private:
    std::function<std::shared_ptr<HistoryStore>()> m_store;
    std::function<int()> m_days;
    std::function<void(const QString&)> m_failed;
};

}  // namespace quorvel
