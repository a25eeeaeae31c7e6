/*
 * Decodes each datagram, then either builds a "here" answer to a probe or updates the peer table
 * from a "here" or "bye"; only a probe can produce bytes to send.
 */
#include "core/discovery/Responder.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/platform/LocalAddress.h"

namespace quorvel::discovery {

Responder::Responder(Identity identity, bool answering, std::function<bool(std::uint32_t)> isOwn,
                     std::int64_t refreshMs)
    : m_identity(std::move(identity)), m_answering(answering), m_isOwn(std::move(isOwn)), m_table(refreshMs) {}

std::string Responder::handle(std::string_view bytes, std::uint32_t address, int port, std::int64_t nowMs,
                              std::time_t wallNow) {
    const std::optional<Datagram> datagram = decode(bytes);
    if (!datagram)
        return {};
    switch (datagram->kind) {
    case Kind::Probe: {
        // No answer is given when answering is off, when this copy has no TCP port, when the
        // sender may be this machine, or when m_limit refuses that sender.
        if (!m_answering || m_identity.port <= 0 || m_isOwn(address) || !m_limit.allow(address, port, nowMs))
            return {};
        // A padded 128-byte probe gives a limit of 512, which is kMaxBytes; a 20-byte probe gives
        // 80, so the names are shortened, and a "here" still over 80 bytes is not sent.
        const std::size_t limit = std::min(kMaxBytes, bytes.size() * kAnswerFactor);
        std::string answer = encode({Kind::Here, m_identity.port, m_identity.systemName, m_identity.fullName}, limit);
        return answer.size() <= limit ? answer : std::string();
    }
    case Kind::Here:
        if (!m_isOwn(address))
            m_table.seen(dottedAddress(address), datagram->port, datagram->systemName, datagram->fullName, nowMs,
                         wallNow);
        return {};
    case Kind::Bye:
        m_table.gone(dottedAddress(address), datagram->port);
        return {};
    }
    return {};
}

std::string Responder::announcement(Kind kind) const {
    return encode({kind, m_identity.port, m_identity.systemName, m_identity.fullName});
}

}  // namespace quorvel::discovery
