#pragma once
// The main window's side of finding other copies: while "Find others on the network" is on,
// the discovery service answers and announces this copy on the "TCP Port" number; it starts
// with background work and after the Preferences sheet closes, stops in a suspend and at
// the end (saying "bye"). While off, the service only probes when the user asks.
#include <QObject>

#include "core/discovery/DiscoveryService.h"

namespace quorvel {

class Profile;

class FrameDiscovery : public QObject {
    Q_OBJECT
public:
    FrameDiscovery(Profile& profile, QObject* parent);
    ~FrameDiscovery() override;

    discovery::DiscoveryService& service() { return m_service; }

    void start();
    void suspend();
    void resume();
    void afterPreferences();
    // Switches "Find others on the network" on, as Preferences would; false when the
    // setting could not be written.
    bool switchOn();
    void end();

private:
    // Follows the profile: on or off, with the port and the names it holds now.
    void follow();

    Profile& m_profile;
    discovery::DiscoveryService m_service;
    bool m_active = false;  // background work runs (started and not suspended or ended)
    discovery::Identity m_running;
};

}  // namespace quorvel
