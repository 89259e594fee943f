#pragma once
// The librdkafka properties every client of a cluster is made from. It holds
// the passwords it was given: never log it, echo it or write it anywhere.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/records.h"
#include "core/result.h"

namespace orvane::kafka {

class ClientConfig {
 public:
  using Property = std::pair<std::string, std::string>;

  // Replaces the value of a name already present; a new name goes last.
  void set(std::string_view name, std::string_view value);
  // The value of `name`, if set.
  std::optional<std::string> get(std::string_view name) const;
  const std::vector<Property>& properties() const { return properties_; }
  bool empty() const { return properties_.empty(); }

 private:
  std::vector<Property> properties_;
};

// Refuses an AuthConfig of the wrong kind for the method; otherwise never
// fails. A password or key password counts as given when present, also empty.
Result<ClientConfig> build_client_config(const std::vector<std::string>& servers, AuthMethod method,
                                         const AuthConfig& config, const std::optional<std::string>& password,
                                         const std::optional<std::string>& key_password, bool use_tls);

}  // namespace orvane::kafka
