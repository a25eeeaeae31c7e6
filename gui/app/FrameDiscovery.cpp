/*
 * Keeps the discovery service in step with the profile while background work is active. start and
 * resume mark it active and call follow(); suspend and end clear that flag and stop the service;
 * afterPreferences calls follow() again only while active. follow() leaves a running service alone
 * unless the setting is off or the port or either name has changed.
 */
#include "gui/app/FrameDiscovery.h"

#include "core/settings/ProfileValues.h"

namespace quorvel {

FrameDiscovery::FrameDiscovery(Profile& profile, QObject* parent) : QObject(parent), m_profile(profile) {}

FrameDiscovery::~FrameDiscovery() { m_service.stop(); }

void FrameDiscovery::start() {
    m_active = true;
    follow();
}

void FrameDiscovery::suspend() {
    m_active = false;
    m_service.stop();
}

void FrameDiscovery::resume() { start(); }

void FrameDiscovery::afterPreferences() {
    if (m_active)
        follow();
}

bool FrameDiscovery::switchOn() {
    if (!settings::Discovery.write(m_profile, settings::kOn))
        return false;
    afterPreferences();
    return true;
}

void FrameDiscovery::end() {
    m_active = false;
    m_service.stop();
}

void FrameDiscovery::follow() {
    discovery::ServiceOptions options;
    options.identity = {settings::TcpPort.read(m_profile), settings::SystemName.read(m_profile),
                        settings::FullName.read(m_profile)};
    const bool on = settings::Discovery.read(m_profile) == settings::kOn;
    // Compares against the identity the service was last started with. m_running is reset to empty
    // on every stop, so after a failed start the next follow tries again.
    const bool same = options.identity.port == m_running.port && options.identity.systemName == m_running.systemName &&
                      options.identity.fullName == m_running.fullName;
    if (on && m_service.running() && same)
        return;
    m_service.stop();
    m_running = {};
    if (!on) {
        m_service.setProbeOptions(options);
        return;
    }
    int error = 0;
    // A failed start falls back to probing options, as when the setting is off.
    if (m_service.start(options, &error))
        m_running = options.identity;
    else
        m_service.setProbeOptions(options);
}

}  // namespace quorvel
