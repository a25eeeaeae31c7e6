/*
 * Runs the start-up, then the event loop unless start-up ended the program.
 */
#include "gui/app/QuorvelApplication.h"

int main(int argc, char** argv) {
    quorvel::QuorvelApplication app(argc, argv);
    if (!app.initInstance())
        return app.exitCode();
    return app.exec();
}
