#include "platform/SecretStore.h"

#include <libsecret/secret.h>
#include <sys/stat.h>

#include "platform/Environment.h"

namespace platform::secrets {
namespace {

constexpr const char* kSchemaName = "org.orma.zarnlauncher.Password";
constexpr const char* kAccountAttribute = "account";
constexpr const char* kLabel = "ZARN launcher";
// A service that does not answer a ping within this is taken as absent, so
// the login window never waits on a stuck daemon for D-Bus's 25 seconds.
constexpr int kPingTimeoutMs = 3000;

const SecretSchema& Schema()
{
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = kSchemaName;
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0].name = kAccountAttribute;
        s.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        return s;
    }();
    return schema;
}

// GLib starts a bus of its own (dbus-launch) when it finds none configured;
// without a desktop session we fail at once instead. Mirrors GLib's lookup:
// the variable, else the per-user bus socket.
bool SessionBusConfigured()
{
    if (const auto address = EnvironmentValue("DBUS_SESSION_BUS_ADDRESS"); address && !address->empty())
        return true;
    const auto runtime = EnvironmentValue("XDG_RUNTIME_DIR");
    if (!runtime || runtime->empty())
        return false;
    struct stat status {};
    return ::stat((*runtime + "/bus").c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

// The process's shared session connection, which libsecret uses too. GLib
// would end the whole process when that bus goes away; we only lose the store.
GDBusConnection* SessionBus()
{
    if (!SessionBusConfigured())
        return nullptr;
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    g_clear_error(&error);
    if (bus)
        g_dbus_connection_set_exit_on_close(bus, FALSE);
    return bus;
}

// True when there was an error; frees it.
bool Failed(GError* error)
{
    const bool failed = error != nullptr;
    g_clear_error(&error);
    return failed;
}

}  // namespace

bool Available()
{
    GDBusConnection* bus = SessionBus();
    if (!bus)
        return false;
    GError* error = nullptr;
    // Starts the service when the bus can activate it.
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.secrets", "/org/freedesktop/secrets",
                                                  "org.freedesktop.DBus.Peer", "Ping", nullptr, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, kPingTimeoutMs, nullptr, &error);
    g_object_unref(bus);
    if (Failed(error) || !reply)
        return false;
    g_variant_unref(reply);
    return true;
}

bool Save(const std::string& account, const std::string& secret)
{
    // The store keeps C strings; a secret with a zero byte would come back cut.
    if (secret.find('\0') != std::string::npos || !Available())
        return false;
    GError* error = nullptr;
    const gboolean stored = secret_password_store_sync(&Schema(), SECRET_COLLECTION_DEFAULT, kLabel, secret.c_str(),
                                                       nullptr, &error, kAccountAttribute, account.c_str(), nullptr);
    return !Failed(error) && stored;
}

std::optional<std::string> Load(const std::string& account)
{
    if (!Available())
        return std::nullopt;
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(&Schema(), nullptr, &error, kAccountAttribute, account.c_str(), nullptr);
    if (Failed(error) || !secret)
        return std::nullopt;
    std::string result(secret);
    secret_password_free(secret);
    return result;
}

bool Remove(const std::string& account)
{
    if (!Available())
        return false;
    GError* error = nullptr;
    // False without an error means nothing was kept, which is what we want.
    secret_password_clear_sync(&Schema(), nullptr, &error, kAccountAttribute, account.c_str(), nullptr);
    return !Failed(error);
}

}  // namespace platform::secrets
