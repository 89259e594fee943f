/*
 * Saves and reads cluster passwords in the desktop secret service through libsecret, with items
 * identified by a single "service" attribute under one schema. store writes into the default
 * collection; get opens a session, searches by that attribute and reads the first match. Failures
 * come back as CredentialError with code CREDENTIAL_STORE_ERROR for service faults, NOT_FOUND when
 * nothing matches and AUTH_ERROR when a found item cannot be read.
 */
#include "shell/credentials.h"

#include <libsecret/secret.h>

#include <fmt/format.h>

namespace orvane::shell {

namespace {

const SecretSchema* schema() {
  // Static so the returned pointer stays valid for every call; the nullptr-named entry ends the
  // attribute list.
  static const SecretSchema s = {"org.orvane.ClusterPassword",
                                 SECRET_SCHEMA_NONE,
                                 {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &s;
}

// Takes ownership of error and frees it; a null error still yields a message.
CredentialError service_error(GError* error) {
  std::string text = error && error->message ? error->message : "unknown failure";
  if (error) g_error_free(error);
  return {"CREDENTIAL_STORE_ERROR", fmt::format("The desktop's secret service is not available: {}", text)};
}

CredentialError unreadable(const char* why) {
  return {"AUTH_ERROR", fmt::format("the stored password could not be read: {}", why)};
}

// The item's secret; a search that could not unlock it leaves it locked.
Result<std::string, CredentialError> secret_of(SecretItem* item) {
  if (secret_item_get_locked(item)) return fail(unreadable("the keyring is locked"));
  SecretValue* value = secret_item_get_secret(item);
  if (!value) return fail(unreadable("the secret service sent no secret"));
  gsize length = 0;
  const gchar* bytes = secret_value_get(value, &length);
  // Copies exactly length bytes rather than reading to a terminator.
  std::string out(bytes, length);
  secret_value_unref(value);
  return out;
}

}  // namespace

Result<Unit, CredentialError> CredentialStore::store(const std::string& service_key, const std::string& account,
                                                     const std::string& secret) const {
  GError* error = nullptr;
  // The account becomes the item's label; only service_key is a searchable attribute.
  gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, account.c_str(), secret.c_str(),
                                           nullptr, &error, "service", service_key.c_str(), nullptr);
  if (!ok || error) return fail(service_error(error));
  return Unit{};
}

Result<std::string, CredentialError> CredentialStore::get(const std::string& service_key, bool unlock) const {
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
  if (!service) return fail(service_error(error));
  GHashTable* attributes = secret_attributes_build(schema(), "service", service_key.c_str(), nullptr);
  // A plain lookup skips locked items without a word, which would read as
  // "nothing stored"; a search sees them and can ask for the unlock.
  int flags = SECRET_SEARCH_LOAD_SECRETS | (unlock ? SECRET_SEARCH_UNLOCK : 0);
  GList* items = secret_service_search_sync(service, schema(), attributes, static_cast<SecretSearchFlags>(flags),
                                            nullptr, &error);
  g_hash_table_unref(attributes);
  g_object_unref(service);
  if (error) return fail(service_error(error));
  if (!items) return fail(CredentialError{"NOT_FOUND", fmt::format("No credential stored for {}", service_key)});

  // Only the first matching item is read; the list and its items are released after secret_of has
  // copied the secret.
  auto out = secret_of(static_cast<SecretItem*>(items->data));
  g_list_free_full(items, g_object_unref);
  return out;
}

}  // namespace orvane::shell
