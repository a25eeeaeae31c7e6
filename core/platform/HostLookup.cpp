#include "platform/HostLookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <memory>
#include <mutex>
#include <vector>

namespace quorvel {
namespace {

// One asynchronous look-up: the resolver writes into it until it ends, so it must stay
// where it is until then.
struct Request {
    std::string name;
    addrinfo hints{};
    gaicb block{};
};

// Look-ups given up while the resolver was still working on them; freed once they end.
class Abandoned {
public:
    void add(std::unique_ptr<Request> request) {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(std::move(request));
    }
    void freeEnded() {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_requests, [](const std::unique_ptr<Request>& request) {
            if (::gai_error(&request->block) == EAI_INPROGRESS)
                return false;
            if (request->block.ar_result)
                ::freeaddrinfo(request->block.ar_result);
            return true;
        });
    }

private:
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Request>> m_requests;
};

Abandoned& abandoned() {
    static Abandoned* list = new Abandoned;  // never destroyed: the resolver may still write at exit
    return *list;
}

timespec asTimespec(long long ms) {
    timespec t{};
    t.tv_sec = static_cast<time_t>(ms / 1000);
    t.tv_nsec = static_cast<long>((ms % 1000) * 1'000'000);
    return t;
}

}  // namespace

std::optional<std::uint32_t> lookUpHost(const std::string& host, long long timeoutMs) {
    in_addr dotted{};
    if (::inet_pton(AF_INET, host.c_str(), &dotted) == 1)
        return dotted.s_addr;

    abandoned().freeEnded();
    auto request = std::make_unique<Request>();
    request->name = host;
    request->hints.ai_family = AF_INET;
    request->hints.ai_socktype = SOCK_STREAM;
    request->block.ar_name = request->name.c_str();
    request->block.ar_request = &request->hints;
    gaicb* list[] = {&request->block};
    if (::getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr) != 0)
        return std::nullopt;

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0LL, timeoutMs));
    while (::gai_error(&request->block) == EAI_INPROGRESS) {
        if (timeoutMs < 0) {
            ::gai_suspend(list, 1, nullptr);
            continue;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        const timespec wait = asTimespec(left);
        ::gai_suspend(list, 1, &wait);
    }

    if (::gai_error(&request->block) == EAI_INPROGRESS) {
        switch (::gai_cancel(&request->block)) {
        case EAI_CANCELED:
            return std::nullopt;
        case EAI_NOTCANCELED:
            // A look-up already under way cannot be called back; it is left to end by itself.
            abandoned().add(std::move(request));
            return std::nullopt;
        default:
            break;  // it ended in the meantime: its result is taken below
        }
    }
    const int status = ::gai_error(&request->block);
    addrinfo* result = request->block.ar_result;
    std::optional<std::uint32_t> address;
    if (status == 0 && result && result->ai_family == AF_INET)
        address = reinterpret_cast<const sockaddr_in*>(result->ai_addr)->sin_addr.s_addr;
    if (result)
        ::freeaddrinfo(result);
    return address;
}

}  // namespace quorvel
