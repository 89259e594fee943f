#pragma once
// Cluster passwords in the desktop's Secret Service, keyed by a service key
// with the account as the item's label. Nothing is kept anywhere else.
#include <string>

#include "core/result.h"

namespace orvane::shell {

struct CredentialError {
  std::string code;  // "NOT_FOUND" when nothing is stored under the key
  std::string message;
};

class CredentialStore {
 public:
  // Stores or replaces the secret under `service_key`. Blocks on D-Bus.
  Result<Unit, CredentialError> store(const std::string& service_key, const std::string& account,
                                      const std::string& secret) const;
  // The secret under `service_key`. Blocks on D-Bus.
  Result<std::string, CredentialError> get(const std::string& service_key) const;
};

}  // namespace orvane::shell
