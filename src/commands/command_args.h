#pragma once
// The arguments of each command, as read from the page's JSON object.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/records.h"

namespace orvane {

struct NoArgs {};

struct SaveClusterArgs {
  std::optional<std::string> id;
  std::string name;
  std::vector<std::string> bootstrapServers;
  AuthMethod authMethod = AuthMethod::None;
  AuthConfig authConfig;
  std::optional<bool> useTls;
  std::optional<std::string> color;
  std::optional<std::string> group;
  std::optional<bool> readOnly;
};

struct ClusterIdArgs {
  std::string clusterId;
};

// A large export travels in pieces: the first starts a file beside the target,
// the next ones add to it, the last moves it into place, discard drops it.
enum class WritePiece { First, Next, Last, Discard };
Result<WritePiece> read_write_piece(const Json& v);

struct WriteFileArgs {
  std::string path;
  std::string content;
  std::optional<WritePiece> piece;  // absent: the whole file in one call
};

struct ConnectArgs {
  std::string clusterId;
  std::optional<std::string> password;
  std::optional<std::string> keyPassword;
};

struct TestConnectionArgs {
  std::vector<std::string> bootstrapServers;
  AuthMethod authMethod = AuthMethod::None;
  AuthConfig authConfig;
  std::optional<std::string> password;
  std::optional<std::string> keyPassword;
  std::optional<bool> useTls;
};

struct BrokerArgs {
  std::string clusterId;
  int32_t brokerId = 0;
};

struct TopicArgs {
  std::string clusterId;
  std::string topicName;
};

struct UpdateTopicConfigArgs {
  std::string clusterId;
  std::string topicName;
  std::string configKey;
  std::string configValue;
};

struct CreateTopicArgs {
  std::string clusterId;
  std::string topicName;
  int32_t numPartitions = 0;
  int32_t replicationFactor = 0;
  // Kept in the page's order.
  std::optional<std::vector<std::pair<std::string, std::string>>> configs;
};

struct GroupArgs {
  std::string clusterId;
  std::string groupId;
};

struct StartConsumingArgs {
  std::string clusterId;
  std::string topicName;
  ConsumeStartPosition startFrom;
  std::optional<std::vector<int32_t>> partitions;
  std::optional<uint64_t> bufferLimit;
  std::optional<std::string> groupId;
};

struct ConsumerArgs {
  std::string clusterId;
  std::string consumerId;
};

struct PublishArgs {
  std::string clusterId;
  PublishMessageRequest request;
};

}  // namespace orvane
