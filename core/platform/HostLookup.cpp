#include "core/platform/HostLookup.h"

#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <thread>
#include <utility>
#include <vector>

#include "core/platform/StoppableWait.h"

namespace quorvel {
namespace {

std::optional<std::uint32_t> resolve(const std::string& host) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || !result)
        return std::nullopt;
    const std::uint32_t address = reinterpret_cast<const sockaddr_in*>(result->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(result);
    return address;
}

// One look-up, shared by the thread that does it and the caller that may stop waiting.
struct Lookup {
    std::mutex mutex;
    std::condition_variable_any done;
    bool finished = false;
    std::optional<std::uint32_t> address;
};

// Threads of look-ups whose callers stopped waiting. Each is joined once it has ended (by
// a later look-up), so none is left detached; one still waiting for the resolver at exit
// ends with the process.
class AbandonedLookups {
public:
    void add(std::thread thread, std::shared_ptr<Lookup> lookup) {
        std::lock_guard guard(m_mutex);
        m_lookups.emplace_back(std::move(thread), std::move(lookup));
    }
    void joinEnded() {
        std::vector<std::thread> ended;
        {
            std::lock_guard guard(m_mutex);
            std::erase_if(m_lookups, [&](auto& entry) {
                std::lock_guard lock(entry.second->mutex);
                if (!entry.second->finished)
                    return false;
                ended.push_back(std::move(entry.first));
                return true;
            });
        }
        for (auto& thread : ended)
            thread.join();
    }

private:
    std::mutex m_mutex;
    std::vector<std::pair<std::thread, std::shared_ptr<Lookup>>> m_lookups;
};

AbandonedLookups& abandoned() {
    static AbandonedLookups* lookups = new AbandonedLookups;  // never destroyed: look-ups may still run at exit
    return *lookups;
}

}  // namespace

std::optional<std::uint32_t> lookUpHost(const std::string& host, long long timeoutMs) {
    in_addr dotted{};
    if (::inet_pton(AF_INET, host.c_str(), &dotted) == 1)
        return dotted.s_addr;
    if (timeoutMs < 0)
        return resolve(host);

    // The system's resolver cannot be told a time limit: it runs on a thread of its own,
    // and the caller stops waiting for it when its time is over.
    abandoned().joinEnded();
    auto lookup = std::make_shared<Lookup>();
    std::thread thread;
    try {
        thread = std::thread([host, lookup] {
            const std::optional<std::uint32_t> address = resolve(host);
            {
                std::lock_guard lock(lookup->mutex);
                lookup->address = address;
                lookup->finished = true;
            }
            lookup->done.notify_all();
        });
    } catch (const std::exception&) {
        return std::nullopt;  // no thread to be had: as if the name were unknown
    }
    // A worker asked to stop stops waiting for the resolver as well.
    std::unique_lock lock(lookup->mutex);
    if (lookup->done.wait_for(lock, currentStopToken(), std::chrono::milliseconds(timeoutMs),
                              [&] { return lookup->finished; })) {
        const std::optional<std::uint32_t> address = lookup->address;
        lock.unlock();
        thread.join();  // it has set its result and is returning
        return address;
    }
    lock.unlock();
    abandoned().add(std::move(thread), std::move(lookup));
    return std::nullopt;
}

}  // namespace quorvel
