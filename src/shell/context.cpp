/*
 * Builds the start-up context from the embedded assets and grants the page its allowed shell
 * operations.
 */
#include "shell/context.h"

#include <fmt/format.h>

#include "app/dispatcher.h"

namespace orvane::shell {

bool Permissions::allows(std::string_view group, std::string_view op) const {
  // Exact match on the joined key: group "window" with op "close" checks "window:close".
  return allowed.count(fmt::format("{}:{}", group, op)) > 0;
}

std::optional<AppContext> build_context(std::string* error) {
  auto assets = AssetStore::load(error);
  if (!assets) return std::nullopt;
  AppContext ctx{WindowConfig{}, AppIdentity{}, UpdateConfig{ORVANE_UPDATE_ENDPOINT, ORVANE_UPDATE_PUBKEY},
                 std::move(*assets), Permissions{}};
  ctx.identity.version = ORVANE_VERSION;
  // Only these window operations and dialog:save are granted here; no backend command names are
  // added.
  for (const char* op : {"minimize", "toggleMaximize", "close", "startDragging"})
    ctx.permissions.allowed.insert(fmt::format("window:{}", op));
  ctx.permissions.allowed.insert("dialog:save");
  return ctx;
}

}  // namespace orvane::shell
