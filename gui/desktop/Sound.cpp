#include "gui/desktop/Sound.h"

#include <atomic>
#include <dlfcn.h>
#include <optional>

#include <QApplication>
#include <QFileInfo>
#include <canberra.h>

#include "core/platform/Clock.h"

namespace quorvel {
namespace {

std::function<void(const QString&)>& player() {
    static std::function<void(const QString&)> standIn;
    return standIn;
}

// Error reports of the sound library's ALSA back end, which it would print to standard
// error: eight lines for every sound on a machine without a sound device.
std::atomic<int> g_alsaErrors{0};

void countAlsaError(const char*, int, const char*, int, const char*, ...) { ++g_alsaErrors; }

// Hands ALSA's error reports to countAlsaError once the sound library has loaded ALSA.
// True when done (or never needed again); ALSA is not loaded here for that alone.
bool silenceAlsa() {
    void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (!alsa)
        return false;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(::dlsym(alsa, "snd_lib_error_set_handler")))
        set(&countAlsaError);
    ::dlclose(alsa);  // the sound library keeps its own reference
    return true;
}

// Failures that lie with the sound asked for (a theme without it, an unreadable file),
// not with the output.
bool soundAtFault(int result) {
    return result == CA_ERROR_NOTFOUND || result == CA_ERROR_CORRUPT || result == CA_ERROR_NOTSUPPORTED ||
           result == CA_ERROR_ACCESS || result == CA_ERROR_TOOBIG;
}

// The one sound context and whether its output works.
class Output {
public:
    // Asks the library to play the sound that property key names; false when it did not.
    bool play(const char* key, const char* value) {
        const std::int64_t now = clock().tickMs();
        if (m_pausedUntil && now < *m_pausedUntil)
            return false;
        m_pausedUntil.reset();
        ++m_requests;
        if (!m_context && !create())
            return pause(now);
        if (!m_opened) {
            const int opened = ca_context_open(m_context);
            m_alsaSilenced = m_alsaSilenced || silenceAlsa();
            if (opened != CA_SUCCESS)
                return pause(now);
            m_opened = true;
        }
        if (!m_alsaSilenced)
            m_alsaSilenced = silenceAlsa();
        const int errorsBefore = g_alsaErrors.load();
        const int result = ca_context_play(m_context, 0, key, value, nullptr);
        if (result == CA_SUCCESS)
            return true;
        // ALSA complaining means the device could not be opened, whatever the result says.
        if (!soundAtFault(result) || g_alsaErrors.load() != errorsBefore)
            pause(now);
        return false;
    }

    void setClock(const Clock* clock) {
        m_clock = clock;
        m_pausedUntil.reset();
    }
    int requests() const { return m_requests; }

private:
    bool create() {
        if (ca_context_create(&m_context) != CA_SUCCESS) {
            m_context = nullptr;
            return false;
        }
        ca_context_change_props(m_context, CA_PROP_APPLICATION_NAME, "QuorvelMessenger", CA_PROP_APPLICATION_ID,
                                "quorvel-messenger", nullptr);
        return true;
    }
    bool pause(std::int64_t now) {
        m_pausedUntil = now + Sound::kRetryAfterMs;
        return false;
    }
    const Clock& clock() const { return m_clock ? *m_clock : SystemClock::instance(); }

    ca_context* m_context = nullptr;  // kept for the program's life, never destroyed
    bool m_opened = false;
    bool m_alsaSilenced = false;
    std::optional<std::int64_t> m_pausedUntil;
    const Clock* m_clock = nullptr;
    int m_requests = 0;
};

// Used on the GUI thread only.
Output& output() {
    static Output* o = new Output;  // never destroyed: the library may still be playing at exit
    return *o;
}

int g_beeps = 0;  // GUI thread only

void beep() {
    ++g_beeps;
    QApplication::beep();
}

// The default sound: the theme's bell, else the desktop's beep.
void playDefaultSound() {
    if (!output().play(CA_PROP_EVENT_ID, "bell"))
        beep();
}

struct SoundName {
    const char* name;
    const char* event;
    Sound::Fallback fallback;
};

const SoundName* findName(const QString& name) {
    using F = Sound::Fallback;
    static const SoundName table[] = {
        {"MailBeep", "message-new-email", F::Nothing},        {"SystemExclamation", "dialog-warning", F::Nothing},
        {"SystemAsterisk", "dialog-information", F::Nothing}, {"SystemQuestion", "dialog-question", F::DefaultSound},
        {"CCSelect", "button-pressed", F::Nothing},           {".Default", "bell", F::DefaultSound},
    };
    for (const auto& row : table)
        if (name.compare(QLatin1String(row.name), Qt::CaseInsensitive) == 0)
            return &row;
    return nullptr;
}

}  // namespace

QString Sound::themeEvent(const QString& name) {
    const SoundName* found = findName(name);
    return found ? QLatin1String(found->event) : QString();
}

Sound::Fallback Sound::fallback(const QString& name) {
    const SoundName* found = findName(name);
    return found ? found->fallback : Fallback::Nothing;
}

void Sound::playEvent(const QString& name) { playEvent(name, fallback(name)); }

void Sound::playEvent(const QString& name, Fallback standIn) {
    if (player()) {
        player()(QStringLiteral("event:") + name);
        return;
    }
    const QString event = themeEvent(name);
    if (!event.isEmpty() && output().play(CA_PROP_EVENT_ID, event.toUtf8().constData()))
        return;
    if (standIn != Fallback::DefaultSound)
        return;
    if (event == QLatin1String("bell"))
        beep();  // the default sound was the one asked for
    else
        playDefaultSound();
}

void Sound::playFile(const QString& path) {
    if (player()) {
        player()(QStringLiteral("file:") + path);
        return;
    }
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (!QFileInfo(absolute).isFile() ||
        !output().play(CA_PROP_MEDIA_FILENAME, QFile::encodeName(absolute).constData()))
        beep();
}

void Sound::setPlayer(std::function<void(const QString&)> standIn) { player() = std::move(standIn); }

void Sound::setClock(const Clock* clock) { output().setClock(clock); }

int Sound::libraryRequests() { return output().requests(); }

int Sound::beeps() { return g_beeps; }

}  // namespace quorvel
