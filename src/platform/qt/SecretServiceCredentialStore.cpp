/*
 * Keeps passwords in the session's keyring, one entry per key, and reports failed calls through
 * the log and the return value. A store comes only from connect(), which first opens the service
 * and makes a trial lookup; get, set and remove still check the error of their own call. All of
 * them find entries by the same schema and its "key" attribute.
 */
#include "platform/qt/SecretServiceCredentialStore.h"

#include <libsecret/secret.h>

#include <cstdlib>
#include <filesystem>

namespace zaviro::platform {

namespace {

const SecretSchema* schema() {
  // Static, so the pointer handed to libsecret stays valid. The null name ends the attribute list.
  // With no flags set the schema name takes part in matching, so changing it would leave entries
  // stored earlier unfound.
  static const SecretSchema value = {
      "org.zaviro.AccountPassword",
      SECRET_SCHEMA_NONE,
      {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return &value;
}

// Whether the session has a message bus at all: without one, asking for the
// service would try to start a bus of its own.
bool haveSessionBus() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) {
    return true;
  }
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    std::error_code ec;
    // The error_code form makes a failed check count as no bus instead of throwing. With
    // XDG_RUNTIME_DIR at /run/user/1000 the path tested is /run/user/1000/bus.
    return std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec);
  }
  return false;
}

// The message of a failed call, freeing the error.
std::string take(GError* error) {
  // Copied before the error is freed, because its message goes with it.
  std::string text = error != nullptr && error->message != nullptr ? error->message : "unknown";
  if (error != nullptr) g_error_free(error);
  return text;
}

}  // namespace

std::unique_ptr<SecretServiceCredentialStore> SecretServiceCredentialStore::connect(Log& log) {
  if (!haveSessionBus()) {
    log.line("No session bus: passwords go to the file store");
    return nullptr;
  }
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  if (service == nullptr) {
    log.line("No Secret Service (" + take(error) + "): passwords go to the file store");
    return nullptr;
  }
  // A lookup that cannot fail for want of an entry shows whether the
  // service really answers on this bus.
  gchar* probe =
      secret_password_lookup_sync(schema(), nullptr, &error, "key", "zaviro-probe", nullptr);
  secret_password_free(probe);
  g_object_unref(service);
  // A missing probe entry gives null without an error, so the error alone decides.
  if (error != nullptr) {
    log.line("Secret Service unusable (" + take(error) + "): passwords go to the file store");
    return nullptr;
  }
  return std::unique_ptr<SecretServiceCredentialStore>(new SecretServiceCredentialStore(log));
}

std::optional<std::string> SecretServiceCredentialStore::get(const std::string& key) {
  GError* error = nullptr;
  gchar* secret =
      secret_password_lookup_sync(schema(), nullptr, &error, "key", key.c_str(), nullptr);
  if (error != nullptr) {
    log_.warning("Keyring read failed: " + take(error));
    return std::nullopt;
  }
  // No entry is an ordinary result and is not logged, though the caller gets nullopt for a failed
  // read too.
  if (secret == nullptr) return std::nullopt;
  std::string value = secret;
  secret_password_free(secret);
  return value;
}

bool SecretServiceCredentialStore::set(const std::string& key, const std::string& secret) {
  GError* error = nullptr;
  const std::string label = "Zaviro account password (" + key + ")";
  const gboolean ok =
      secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(),
                                 nullptr, &error, "key", key.c_str(), nullptr);
  if (!ok || error != nullptr) {
    log_.warning("Keyring write failed: " + take(error));
    return false;
  }
  return true;
}

bool SecretServiceCredentialStore::remove(const std::string& key) {
  GError* error = nullptr;
  // The returned flag is left unread: it is also false when nothing matched, and removing an
  // absent key counts as success here.
  secret_password_clear_sync(schema(), nullptr, &error, "key", key.c_str(), nullptr);
  if (error != nullptr) {
    log_.warning("Keyring delete failed: " + take(error));
    return false;
  }
  return true;
}

}  // namespace zaviro::platform
