#include "shell/credentials.h"

#include <libsecret/secret.h>

#include <fmt/format.h>

namespace orvane::shell {

namespace {

const SecretSchema* schema() {
  static const SecretSchema s = {"org.orvane.ClusterPassword",
                                 SECRET_SCHEMA_NONE,
                                 {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &s;
}

CredentialError service_error(GError* error) {
  std::string text = error && error->message ? error->message : "unknown failure";
  if (error) g_error_free(error);
  return {"CREDENTIAL_STORE_ERROR", fmt::format("The desktop's secret service is not available: {}", text)};
}

}  // namespace

Result<Unit, CredentialError> CredentialStore::store(const std::string& service_key, const std::string& account,
                                                     const std::string& secret) const {
  GError* error = nullptr;
  gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, account.c_str(), secret.c_str(),
                                           nullptr, &error, "service", service_key.c_str(), nullptr);
  if (!ok || error) return fail(service_error(error));
  return Unit{};
}

Result<std::string, CredentialError> CredentialStore::get(const std::string& service_key) const {
  GError* error = nullptr;
  gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "service", service_key.c_str(), nullptr);
  if (error) return fail(service_error(error));
  if (!secret) return fail(CredentialError{"NOT_FOUND", fmt::format("No credential stored for {}", service_key)});
  std::string out = secret;
  secret_password_free(secret);
  return out;
}

}  // namespace orvane::shell
