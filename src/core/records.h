/*
 * Declares the records passed between the page and the backend as plain structs and variants. Each
 * record has a reader from nlohmann ordered JSON, and the cluster and its auth config also have
 * writers. The readers share the number helpers and message builders, so their error texts match.
 */
#pragma once
// Records shared between the page and the backend, and their JSON forms.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/json.h"
#include "core/result.h"

namespace orvane {

// Appends " at line L column C" for the node when its position is known.
struct ReadContext {
  // Not owned, so it must stay valid while a reader runs; when null, no positions are added.
  const JsonPositions* positions = nullptr;
  std::string at(const Json& node) const;
};

std::optional<int32_t> json_i32(const Json& v);
std::optional<int64_t> json_i64(const Json& v);
std::optional<uint64_t> json_u64(const Json& v);
std::string invalid_type(const Json& v, std::string_view expected);
std::string unknown_variant(std::string_view got, std::initializer_list<std::string_view> allowed);

// Read and written as its upper-case text, e.g. SaslScram256 as "SASL_SCRAM_256".
enum class AuthMethod { None, SaslPlain, SaslScram256, SaslScram512, Ssl };
std::string_view auth_method_text(AuthMethod m);
std::string_view auth_method_variant(AuthMethod m);
Result<AuthMethod> read_auth_method(const Json& v);

struct AuthNone {};
struct AuthSasl {
  std::string username;
};
struct AuthSsl {
  std::optional<std::string> caPath;
  std::optional<std::string> certPath;
  std::optional<std::string> keyPath;
};
using AuthConfig = std::variant<AuthNone, AuthSasl, AuthSsl>;
// Reads an object tagged by "type" as None, Sasl or Ssl; each of the three SSL paths is optional.
Result<AuthConfig> read_auth_config(const Json& v, const ReadContext& ctx = {});
Json write_auth_config(const AuthConfig& c);

struct KafkaCluster {
  std::string id;
  std::string name;
  std::vector<std::string> bootstrapServers;
  AuthMethod authMethod = AuthMethod::None;
  // Held apart from authMethod; the readers do not check that the two agree.
  AuthConfig authConfig = AuthNone{};
  bool useTls = false;
  std::optional<std::string> color;
  std::optional<std::string> group;
  bool readOnly = false;
  std::string createdAt;
  std::string updatedAt;
};
Result<KafkaCluster> read_kafka_cluster(const Json& v, const ReadContext& ctx = {});
Json write_kafka_cluster(const KafkaCluster& c);

struct StartBeginning {};
struct StartEnd {};
struct StartOffset {
  int32_t partition = 0;
  int64_t offset = 0;
};
struct StartTimestamp {
  std::string timestamp;
};
using ConsumeStartPosition = std::variant<StartBeginning, StartEnd, StartOffset, StartTimestamp>;
Result<ConsumeStartPosition> read_start_position(const Json& v);

struct MessageHeader {
  std::string key;
  std::string value;
};

struct PublishMessageRequest {
  std::string topicName;
  // Unset when the member is absent or null.
  std::optional<int32_t> partition;
  std::optional<std::string> key;
  std::string value;
  std::vector<MessageHeader> headers;
};
Result<PublishMessageRequest> read_publish_request(const Json& v);

}  // namespace orvane
