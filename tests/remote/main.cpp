// The program as the tests run it when they drive it from outside: the same start-up, with
// the remote control on the single-copy channel. Built for the tests only, never installed.
#include "gui/app/QuorvelApplication.h"
#include "remote/RemoteControl.h"

int main(int argc, char** argv) {
    quorvel::QuorvelApplication app(argc, argv);
    if (!app.initInstance())
        return app.exitCode();
    // Start-up has not served any event yet, so no command arrives before this.
    if (app.channel() && app.mainFrame())
        quorvel::offerRemoteControl(*app.channel(), *app.mainFrame());
    return app.exec();
}
