#pragma once
// Sounds of the program through libcanberra: a sound file, or one of the program's sound
// names mapped onto freedesktop sound-theme events. When nothing can be played the
// desktop beeps instead. Nothing in the program depends on a sound having played.
//
// One sound context serves the program's life. Where the sound output cannot be opened
// (no sound device, no sound server) the library is left alone for a minute before it is
// tried again, and its error messages never reach standard error.
#include <QString>

#include <functional>

namespace quorvel {

class Clock;

class Sound {
public:
    // Sound names: "MailBeep", "SystemExclamation", "SystemAsterisk", "SystemQuestion",
    // "CCSelect", ".Default".
    static void playEvent(const QString& name);
    // Plays a sound file (absolute, or relative to the current directory).
    static void playFile(const QString& path);

    // The theme event for a sound name; empty for an unknown name.
    static QString themeEvent(const QString& name);

    // How long the output is left alone after it could not be opened.
    static constexpr long long kRetryAfterMs = 60'000;

    // Test seams. With a recorder set, every request is told there ("event:NAME" or
    // "file:PATH") and nothing is played. The clock times the pause after a failed output
    // (null: the system's). libraryRequests counts the requests that reached the library.
    static void setRecorder(std::function<void(const QString&)> recorder);
    static void setClock(const Clock* clock);
    static int libraryRequests();
};

}  // namespace quorvel
