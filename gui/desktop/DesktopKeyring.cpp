/*
 * Keeps mailbox passwords in the desktop's Secret Service through libsecret. Every call uses one
 * schema with the attributes application and mailbox, so lookup and clear find what store wrote.
 * available first checks that a session bus can be found without starting one, then opens a
 * service session. store, lookup and clear each report failure through a GError that is freed
 * here. One DesktopKeyring, made on first use, serves the whole process.
 */
#include "gui/desktop/DesktopKeyring.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/stat.h>

#include <libsecret/secret.h>

namespace quorvel {

namespace {

constexpr const char* kApplication = "QuorvelMessenger";

const SecretSchema* mailboxSchema() {
    // Built once, on the first call; the unset attribute slots stay zeroed, and the first zeroed
    // slot ends libsecret's attribute list.
    static const SecretSchema schema = [] {
        SecretSchema made{};
        made.name = "com.quorvel.QuorvelMessenger.Mailbox";
        made.flags = SECRET_SCHEMA_NONE;
        made.attributes[0] = {"application", SECRET_SCHEMA_ATTRIBUTE_STRING};
        made.attributes[1] = {"mailbox", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return made;
    }();
    return &schema;
}

bool isSocket(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

// Where the session bus is, the way GLib finds it, short of starting one: the address the
// session gives (a socket path there must exist), or the bus socket in the runtime folder.
bool sessionBusKnown() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) {
        constexpr std::string_view kPathAddress = "unix:path=";
        const std::string_view given(address);
        // Only a unix:path address is checked. Any other form, such as an abstract socket, counts
        // as known.
        if (!given.starts_with(kPathAddress))
            return true;
        const std::string_view path = given.substr(kPathAddress.size());
        // In "unix:path=/tmp/s,guid=g", only "/tmp/s" is checked, because the path ends at the
        // first comma.
        return isSocket(std::string(path.substr(0, path.find(','))));
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && *runtime && isSocket(std::string(runtime) + "/bus");
}

// Takes the error a call left, if any; true when there was one.
bool failed(GError*& error) {
    if (!error)
        return false;
    g_error_free(error);
    error = nullptr;
    return true;
}

}  // namespace

bool DesktopKeyring::available() {
    if (!sessionBusKnown())
        return false;
    GError* error = nullptr;
    // The service is only opened here to prove it answers, then released at once.
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (failed(error) || !service)
        return false;
    g_object_unref(service);
    return true;
}

bool DesktopKeyring::store(const std::string& mailbox, const std::string& password) {
    GError* error = nullptr;
    const std::string label = std::string(kApplication) + " mailbox " + mailbox;
    // The label is what the keyring shows the user. The attribute pairs end with nullptr, as
    // libsecret's variadic calls require.
    const gboolean stored =
        secret_password_store_sync(mailboxSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(), password.c_str(), nullptr,
                                   &error, "application", kApplication, "mailbox", mailbox.c_str(), nullptr);
    return !failed(error) && stored;
}

std::optional<std::string> DesktopKeyring::lookup(const std::string& mailbox) {
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(mailboxSchema(), nullptr, &error, "application", kApplication, "mailbox",
                                               mailbox.c_str(), nullptr);
    if (failed(error))
        return std::nullopt;
    // No error and no password gives an empty string, so nullopt means only a failed call.
    std::string password = found ? found : "";
    secret_password_free(found);
    return password;
}

bool DesktopKeyring::clear(const std::string& mailbox) {
    GError* error = nullptr;
    secret_password_clear_sync(mailboxSchema(), nullptr, &error, "application", kApplication, "mailbox",
                               mailbox.c_str(), nullptr);
    // Only the error decides the result, so clearing a mailbox that had no password still returns
    // true.
    return !failed(error);
}

SecretStore& desktopKeyring() {
    static DesktopKeyring keyring;
    return keyring;
}

}  // namespace quorvel
