/*
 * Builds the librdkafka property list for one cluster. build_client_config first has check_variant
 * refuse an AuthConfig of the wrong kind for the method. It then sets the bootstrap servers and
 * the security protocol, followed by the method's own properties, and ends with a fixed client id
 * and 10 s socket and request time-outs. ClientConfig keeps properties in the order they were
 * first set, and create_client applies them in that order.
 */
#include "kafka/client_config.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace orvane::kafka {

// Linear search by name. A name already present keeps its position with the new value, so the list
// never holds a name twice. For example, setting a=1, b=2, a=3 leaves [(a,3),(b,2)].
void ClientConfig::set(std::string_view name, std::string_view value) {
  for (auto& [k, v] : properties_)
    if (k == name) {
      v = value;
      return;
    }
  properties_.emplace_back(name, value);
}

// Returns a copy of the value. Since set never stores a name twice, the first match is the only
// one.
std::optional<std::string> ClientConfig::get(std::string_view name) const {
  for (auto& [k, v] : properties_)
    if (k == name) return v;
  return std::nullopt;
}

namespace {

bool is_sasl(AuthMethod m) {
  return m == AuthMethod::SaslPlain || m == AuthMethod::SaslScram256 || m == AuthMethod::SaslScram512;
}

// Returns the refusal text on a mismatch, or nothing when the kind fits. Methods not named in
// these checks are not refused here.
std::optional<std::string> check_variant(AuthMethod method, const AuthConfig& config) {
  if (is_sasl(method) && !std::holds_alternative<AuthSasl>(config))
    return fmt::format(
        "Auth method '{}' requires AuthConfig::Sasl with username, but a different config was provided",
        auth_method_variant(method));
  if (method == AuthMethod::None && !std::holds_alternative<AuthNone>(config))
    return std::string("Auth method 'None' requires AuthConfig::None, but a different config was provided");
  if (method == AuthMethod::Ssl && !std::holds_alternative<AuthSsl>(config))
    return std::string(
        "Auth method 'SSL' requires AuthConfig::Ssl with certificate paths, but a different config was provided");
  return std::nullopt;
}

// Called only for SASL methods, so the PLAIN default is reached only for SaslPlain.
std::string_view sasl_mechanism(AuthMethod m) {
  switch (m) {
    case AuthMethod::SaslScram256: return "SCRAM-SHA-256";
    case AuthMethod::SaslScram512: return "SCRAM-SHA-512";
    default: return "PLAIN";
  }
}

}  // namespace

// Servers are joined with commas, so {"a:9092","b:9092"} becomes "a:9092,b:9092", and an empty
// list gives an empty value. use_tls matters only for SASL. An absent password leaves
// sasl.password unset, while an empty one sets it to the empty string.
Result<ClientConfig> build_client_config(const std::vector<std::string>& servers, AuthMethod method,
                                         const AuthConfig& config, const std::optional<std::string>& password,
                                         const std::optional<std::string>& key_password, bool use_tls) {
  if (auto refusal = check_variant(method, config)) return fail(std::move(*refusal));

  ClientConfig c;
  c.set("bootstrap.servers", fmt::format("{}", fmt::join(servers, ",")));
  if (method == AuthMethod::None) {
    c.set("security.protocol", "PLAINTEXT");
  } else if (is_sasl(method)) {
    c.set("security.protocol", use_tls ? "SASL_SSL" : "SASL_PLAINTEXT");
    c.set("sasl.mechanism", sasl_mechanism(method));
    c.set("sasl.username", std::get<AuthSasl>(config).username);
    if (password) c.set("sasl.password", *password);
  } else {
    const auto& ssl = std::get<AuthSsl>(config);
    c.set("security.protocol", "SSL");
    if (ssl.caPath) c.set("ssl.ca.location", *ssl.caPath);
    if (ssl.certPath) c.set("ssl.certificate.location", *ssl.certPath);
    if (ssl.keyPath) c.set("ssl.key.location", *ssl.keyPath);
    if (key_password) c.set("ssl.key.password", *key_password);
  }
  c.set("client.id", "brevanta-orvane");
  c.set("socket.timeout.ms", "10000");
  c.set("request.timeout.ms", "10000");
  return c;
}

}  // namespace orvane::kafka
