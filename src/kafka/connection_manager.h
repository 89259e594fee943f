#pragma once
// The registry of connected clusters.
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace orvane {

struct KafkaConnection;

class KafkaConnectionManager {
 public:
  static std::shared_ptr<KafkaConnectionManager> create() { return std::make_shared<KafkaConnectionManager>(); }

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<KafkaConnection>> connections_;
};

}  // namespace orvane
