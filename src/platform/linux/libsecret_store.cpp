/*
 * Stores, finds and removes passwords in the Secret Service through libsecret's synchronous calls.
 * Every item is filed under one schema whose only attribute, "name", holds the caller's name, so
 * Store, Load and Remove all reach the same item by it. Each GError is freed and dropped, so
 * callers see only a bool, an empty optional or nothing.
 */
#include "platform/linux/libsecret_store.h"

#include <libsecret/secret.h>

namespace tarvo {

namespace {

const SecretSchema* Schema() {
  // Built once on first use; the entry with a null name ends the attribute list.
  static const SecretSchema schema = {
      "org.tarvo.vpnclient",
      SECRET_SCHEMA_NONE,
      {{"name", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

}  // namespace

bool LibsecretStore::Available() {
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
  if (error) g_error_free(error);
  if (!service) return false;
  g_object_unref(service);
  return true;
}

bool LibsecretStore::Store(const std::string& name, const std::string& secret) {
  GError* error = nullptr;
  gboolean ok = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, "Tarvo VPN client password",
                                           secret.c_str(), nullptr, &error, "name", name.c_str(), nullptr);
  if (error) g_error_free(error);
  return ok;
}

std::optional<std::string> LibsecretStore::Load(const std::string& name) {
  GError* error = nullptr;
  gchar* secret = secret_password_lookup_sync(Schema(), nullptr, &error, "name", name.c_str(), nullptr);
  if (error) g_error_free(error);
  // Null both when no item matches and when the lookup failed; the text is copied before
  // libsecret's own free releases it.
  if (!secret) return std::nullopt;
  std::string out(secret);
  secret_password_free(secret);
  return out;
}

void LibsecretStore::Remove(const std::string& name) {
  GError* error = nullptr;
  secret_password_clear_sync(Schema(), nullptr, &error, "name", name.c_str(), nullptr);
  if (error) g_error_free(error);
}

}  // namespace tarvo
