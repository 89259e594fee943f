#pragma once
// The page's files, embedded Brotli-compressed at build time.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace orvane::shell {

struct EmbeddedAsset {
  const char* path;
  const unsigned char* data;
  std::size_t size;
};
extern const EmbeddedAsset kEmbeddedAssets[];
extern const std::size_t kEmbeddedAssetCount;

struct Asset {
  std::string body;
  std::string contentType;
};

class AssetStore {
 public:
  // Decompresses every embedded asset; fails with a description.
  static std::optional<AssetStore> load(std::string* error);

  // The asset under `path`; any path that is no asset answers "/index.html".
  const Asset& lookup(std::string_view path) const;
  bool contains(std::string_view path) const;

 private:
  std::map<std::string, Asset, std::less<>> assets_;
};

std::string content_type_for(std::string_view path);

}  // namespace orvane::shell
