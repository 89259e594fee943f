#pragma once
// Making a consumer for one topic and assigning it its partitions at the
// chosen start position. Every step may wait on the cluster: run it off the
// runtime's workers.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "consumer/consumer_handle.h"
#include "core/records.h"
#include "core/result.h"

namespace orvane {

struct ConsumerRequest {
  std::string topic;
  ConsumeStartPosition startFrom;
  std::optional<std::vector<int32_t>> partitions;  // absent: every partition
};

// `config` already holds the consumer's own properties. The error is the
// message the page reads ("Failed to fetch metadata: ...").
Result<std::shared_ptr<ConsumerHandle>> open_consumer(const kafka::ClientConfig& config,
                                                      const ConsumerRequest& request);

// Adds the consumer's properties (group id, no automatic commits, earliest
// reset, a short fetch back-off), replacing any already present.
void add_consumer_properties(kafka::ClientConfig& config, const std::string& group_id);

}  // namespace orvane
