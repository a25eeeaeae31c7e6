/*
 * Plays named events and sound files through one lazily created libcanberra context. It falls back
 * to the desktop beep when there is no context, the file is missing or playing fails. An installed
 * recorder receives each request instead, before any lookup, so tests see even unknown names.
 */
#include "platform/Sound.h"

#include <QApplication>
#include <QFileInfo>

#include <canberra.h>

#include <memory>

namespace quorvel {
namespace {

// A function-local static, so the recorder exists before its first use and is shared by every
// call.
std::function<void(const QString&)>& recorder() {
    static std::function<void(const QString&)> r;
    return r;
}

// One context for the program's life, opened on first use; null when none can be opened.
ca_context* context() {
    struct Deleter {
        void operator()(ca_context* c) const { ca_context_destroy(c); }
    };
    // The lambda runs only on the first call; a failed create leaves an empty pointer for the
    // program's life, and later calls do not try again.
    static const std::unique_ptr<ca_context, Deleter> ctx = [] {
        ca_context* c = nullptr;
        if (ca_context_create(&c) != CA_SUCCESS)
            return std::unique_ptr<ca_context, Deleter>();
        ca_context_change_props(c, CA_PROP_APPLICATION_NAME, "QuorvelMessenger", CA_PROP_APPLICATION_ID,
                                "quorvel-messenger", nullptr);
        return std::unique_ptr<ca_context, Deleter>(c);
    }();
    return ctx.get();
}

void beep() { QApplication::beep(); }

}  // namespace

QString Sound::themeEvent(const QString& name) {
    static const struct {
        const char* name;
        const char* event;
    } table[] = {
        {"MailBeep", "message-new-email"},  {"SystemExclamation", "dialog-warning"},
        {"SystemAsterisk", "dialog-information"}, {"SystemQuestion", "dialog-question"},
        {"CCSelect", "button-pressed"},      {".Default", "bell"},
    };
    for (const auto& row : table)
        if (name.compare(QLatin1String(row.name), Qt::CaseInsensitive) == 0)
            return QLatin1String(row.event);
    return {};
}

void Sound::playEvent(const QString& name) {
    if (recorder()) {
        recorder()(QStringLiteral("event:") + name);
        return;
    }
    const QString event = themeEvent(name);
    // An unknown name plays nothing and does not beep either, unlike a failed play.
    if (event.isEmpty())
        return;
    ca_context* c = context();
    if (!c || ca_context_play(c, 0, CA_PROP_EVENT_ID, event.toUtf8().constData(), nullptr) != CA_SUCCESS)
        beep();
}

void Sound::playFile(const QString& path) {
    if (recorder()) {
        recorder()(QStringLiteral("file:") + path);
        return;
    }
    // Resolved once against the current directory, so the file check and the path given to the
    // library name the same file.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    ca_context* c = context();
    if (!c || !QFileInfo(absolute).isFile() ||
        ca_context_play(c, 0, CA_PROP_MEDIA_FILENAME, QFile::encodeName(absolute).constData(), nullptr) !=
            CA_SUCCESS)
        beep();
}

void Sound::setRecorder(std::function<void(const QString&)> r) { recorder() = std::move(r); }

}  // namespace quorvel
