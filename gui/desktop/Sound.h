#pragma once
// Sounds of the program through libcanberra: a sound file, or one of the program's sound
// names mapped onto freedesktop sound-theme events. Nothing in the program depends on a
// sound having played.
//
// What stands in for a sound that cannot be played (the theme lacks the event, the file is
// missing or unreadable, no output): for a sound file, the desktop's beep; for ".Default",
// the bell itself, the beep; for a sound asked for with the default sound as its stand-in
// ("SystemQuestion", or an alert such as a failed link), the bell event and then the beep;
// for any other event, nothing. So a theme without "button-pressed" files a sender in
// silence rather than with a beep that sounds like a refusal.
//
// One sound context serves the program's life. Where the sound output cannot be opened
// (no sound device, no sound server) the library is left alone for a minute before it is
// tried again, and its error messages never reach standard error.
#include <functional>

#include <QString>

namespace quorvel {

class Clock;

class Sound {
public:
    // What plays when the sound itself cannot.
    enum class Fallback { Nothing, DefaultSound };

    // Sound names: "MailBeep", "SystemExclamation", "SystemAsterisk", "SystemQuestion",
    // "CCSelect", ".Default". The first form takes the name's own stand-in (fallback()).
    static void playEvent(const QString& name);
    static void playEvent(const QString& name, Fallback standIn);
    // Plays a sound file (absolute, or relative to the current directory).
    static void playFile(const QString& path);

    // The theme event for a sound name; empty for an unknown name.
    static QString themeEvent(const QString& name);
    // The stand-in of a sound name: the default sound for ".Default" and "SystemQuestion",
    // nothing for the others.
    static Fallback fallback(const QString& name);

    // How long the output is left alone after it could not be opened.
    static constexpr long long kRetryAfterMs = 60'000;

    // A player in place of the sound library and the beep (nullptr: those): it is told
    // every request as "event:NAME" or "file:PATH", with no stand-in of its own. The clock
    // times the pause after a failed output (null: the system's). libraryRequests counts
    // the requests that reached the library, beeps the times the desktop was asked to beep.
    static void setPlayer(std::function<void(const QString& sound)> player);
    static void setClock(const Clock* clock);
    static int libraryRequests();
    static int beeps();
};

}  // namespace quorvel
