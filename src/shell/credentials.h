#pragma once
// Cluster passwords in the desktop's Secret Service, keyed by a service key
// with the account as the item's label. Nothing is kept anywhere else.
#include <string>

#include "core/result.h"

namespace orvane::shell {

struct CredentialError {
  // "NOT_FOUND" when nothing is stored under the key, "AUTH_ERROR" when a
  // stored secret stays locked, another code when the service fails.
  std::string code;
  std::string message;
};

class CredentialStore {
 public:
  // Stores or replaces the secret under `service_key`. Blocks on D-Bus.
  Result<Unit, CredentialError> store(const std::string& service_key, const std::string& account,
                                      const std::string& secret) const;
  // The secret under `service_key`. With `unlock`, a locked keyring is
  // unlocked through the service's own prompt first. Blocks on D-Bus, and on
  // the user while a prompt is shown.
  Result<std::string, CredentialError> get(const std::string& service_key, bool unlock = true) const;
};

}  // namespace orvane::shell
