#pragma once
// What the shell is told about the page at start-up.
#include <optional>
#include <set>
#include <string>

#include "shell/assets.h"

namespace orvane::shell {

struct WindowConfig {
  std::string label = "main";
  std::string title = "Orvane";
  int width = 1400, height = 900;
  int minWidth = 1000, minHeight = 700;
  bool centered = true;
  bool decorations = false;
  std::string url = "orvane://app/index.html";
};

struct AppIdentity {
  std::string productName = "orvane";
  std::string version;
  std::string description = "Orvane - Kafka cluster management and message browsing tool";
};

struct UpdateConfig {
  std::string endpoint;
  std::string publicKey;
};

// Which calls the page may make: backend commands by name, and the shell's
// own operations as "<group>:<operation>".
struct Permissions {
  std::set<std::string, std::less<>> allowed;
  bool allows(std::string_view group, std::string_view op) const;
};

struct AppContext {
  WindowConfig window;
  AppIdentity identity;
  UpdateConfig update;
  AssetStore assets;
  Permissions permissions;
};

// Fails with a description when the embedded page cannot be prepared.
std::optional<AppContext> build_context(std::string* error);

}  // namespace orvane::shell
