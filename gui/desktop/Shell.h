#pragma once
// Opens addresses and files with the desktop's programs: the desktop opener (xdg-open),
// and where that fails, the command line of the default web-page handler. The launch
// result (platform/ShellLaunch.h: above 32 is success) comes back on the GUI thread once
// it is known. Some openers wait until the program they started ends; one still running
// after a moment has handed the address on, counts as launched, and is left to run.
#include <functional>

#include <QString>

class QObject;

namespace quorvel {

class Shell {
public:
    using Done = std::function<void(int result)>;
    static constexpr int kGraceMs = 3000;

    // Opens address. done runs with the launch result, at once or later, unless context
    // (when given) has been destroyed by then.
    static void open(const QString& address, const QObject* context, Done done);
    // Whether anything can open an address here: the opener on the PATH, or a default
    // web-page handler whose program exists.
    static bool canOpen();

    // An opener in place of the desktop's programs (nullptr: those), and how long a running
    // opener takes to count as launched.
    static void setOpener(std::function<void(const QString& address, Done done)> opener);
    static void setGraceMs(int ms);
};

}  // namespace quorvel
