#pragma once
// The saved cluster definitions, kept in one JSON file in the user's
// configuration folder. Every operation is one locked read-modify-write.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/records.h"
#include "core/result.h"

namespace orvane::settings {

struct KafkaSettings {
  std::vector<KafkaCluster> clusters;
};

// <config dir>/brevanta-suite/kafka_clusters.json; creates the folder.
Result<std::filesystem::path> get_settings_path();

Result<std::vector<KafkaCluster>> list_clusters();
Result<std::optional<KafkaCluster>> get_cluster(const std::string& id);
Result<KafkaCluster> add_cluster(const KafkaCluster& cluster);
Result<KafkaCluster> update_cluster(const std::string& id, const KafkaCluster& cluster);
Result<Unit> delete_cluster(const std::string& id);

// Looks `id` up and adds or replaces under one hold of the lock, so two saves
// cannot interleave. `make` gets the stored definition when there is one.
Result<KafkaCluster> save_cluster(const std::string& id,
                                  const std::function<KafkaCluster(const KafkaCluster* stored)>& make);

// The file's text for a list of definitions.
std::string serialize_settings(const KafkaSettings& settings);
Result<KafkaSettings> parse_settings(std::string_view text);

// Runs `op` under the store's lock with the same poisoning rules as the
// operations above (used by tests to break the lock on purpose).
Result<Unit> with_settings_lock(const std::function<void()>& op);

}  // namespace orvane::settings
