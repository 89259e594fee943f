#pragma once
// The test broker's env file (KEY=value lines written by scripts/kafka/broker.sh),
// named by ORVANE_BROKER_ENV (one node) or ORVANE_BROKER3_ENV (three nodes).
// Tests skip when the variable is unset.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace orvane::testing {

// KEY=value lines as the broker script writes them; blank lines and comments skipped,
// one pair of surrounding quotes tolerated.
inline std::map<std::string, std::string> read_env_file(const std::string& path, std::string& error) {
  std::map<std::string, std::string> values;
  std::ifstream in(path);
  if (!in) {
    error = "cannot read " + path;
    return values;
  }
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    const auto eq = line.find('=', first);
    if (eq == std::string::npos) continue;
    std::string value = line.substr(eq + 1);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    values[line.substr(first, eq - first)] = value;
  }
  return values;
}

class BrokerEnv {
 public:
  explicit BrokerEnv(std::map<std::string, std::string> values) : values_(std::move(values)) {}

  std::string operator[](const std::string& key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? std::string() : it->second;
  }

 private:
  std::map<std::string, std::string> values_;
};

struct LoadedEnv {
  std::optional<BrokerEnv> env;  // empty when the variable is unset
  std::string error;             // set when the file is unusable
};

inline LoadedEnv load_broker_env(const char* variable) {
  LoadedEnv out;
  const char* path = std::getenv(variable);
  if (path == nullptr || *path == '\0') return out;
  out.env.emplace(read_env_file(path, out.error));
  for (const char* key : {"ORVANE_BROKER_PLAINTEXT", "ORVANE_BROKER_SASL_PLAINTEXT", "ORVANE_BROKER_SSL",
                          "ORVANE_BROKER_SASL_SSL", "ORVANE_BROKER_CA", "ORVANE_BROKER_NODES"}) {
    if (out.error.empty() && (*out.env)[key].empty()) out.error = std::string(path) + " lacks " + key;
  }
  return out;
}

inline const LoadedEnv& broker_env() {
  static const LoadedEnv loaded = load_broker_env("ORVANE_BROKER_ENV");
  return loaded;
}

inline const LoadedEnv& broker3_env() {
  static const LoadedEnv loaded = load_broker_env("ORVANE_BROKER3_ENV");
  return loaded;
}

}  // namespace orvane::testing

#define ORVANE_REQUIRE_ENV(loaded, variable, env)                      \
  const ::orvane::testing::LoadedEnv& loaded_env_ = (loaded);          \
  if (!loaded_env_.env) GTEST_SKIP() << variable " is not set";        \
  ASSERT_TRUE(loaded_env_.error.empty()) << loaded_env_.error;         \
  const ::orvane::testing::BrokerEnv* env = &*loaded_env_.env

// One-node broker (ORVANE_BROKER_ENV).
#define REQUIRE_BROKER(env) ORVANE_REQUIRE_ENV(::orvane::testing::broker_env(), "ORVANE_BROKER_ENV", env)
// Three-node broker (ORVANE_BROKER3_ENV).
#define REQUIRE_BROKER3(env) ORVANE_REQUIRE_ENV(::orvane::testing::broker3_env(), "ORVANE_BROKER3_ENV", env)
