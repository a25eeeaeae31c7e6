#pragma once
// Sounds of the program through libcanberra: a sound file, or one of the program's sound
// names mapped onto freedesktop sound-theme events. When nothing can be played the
// desktop beeps instead. Nothing in the program depends on a sound having played.
#include <QString>

#include <functional>

namespace quorvel {

class Sound {
public:
    // Sound names: "MailBeep", "SystemExclamation", "SystemAsterisk", "SystemQuestion",
    // "CCSelect", ".Default".
    static void playEvent(const QString& name);
    // Plays a sound file (absolute, or relative to the current directory).
    static void playFile(const QString& path);

    // The theme event for a sound name; empty for an unknown name.
    static QString themeEvent(const QString& name);

    // Test seam: when set, every request is told here ("event:NAME" or "file:PATH") and
    // nothing is played.
    static void setRecorder(std::function<void(const QString&)> recorder);
};

}  // namespace quorvel
