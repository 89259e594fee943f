/*
 * Turns the Brotli-compressed files embedded at build time into an in-memory map from path to
 * decompressed body and content type. load decompresses every entry up front and refuses the whole
 * set if any entry fails or if /index.html is missing, so lookup can fall back to /index.html for
 * any unknown path without a further check.
 */
#include "shell/assets.h"

#include <brotli/decode.h>

namespace orvane::shell {

namespace {

std::optional<std::string> decompress(const unsigned char* data, std::size_t size) {
  std::string out;
  auto* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return std::nullopt;
  size_t avail_in = size;
  const uint8_t* next_in = data;
  BrotliDecoderResult r;
  // Decodes in 64 KiB pieces, appending the bytes each piece produced and looping while the
  // decoder reports more output pending; a truncated input ends as needs-more-input and so fails
  // below.
  do {
    uint8_t buf[65536];
    size_t avail_out = sizeof buf;
    uint8_t* next_out = buf;
    r = BrotliDecoderDecompressStream(state, &avail_in, &next_in, &avail_out, &next_out, nullptr);
    out.append(reinterpret_cast<char*>(buf), sizeof buf - avail_out);
  } while (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
  BrotliDecoderDestroyInstance(state);
  if (r != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  return out;
}

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

std::string content_type_for(std::string_view path) {
  static const std::pair<std::string_view, std::string_view> types[] = {
      {".html", "text/html"}, {".js", "text/javascript"}, {".mjs", "text/javascript"},
      {".css", "text/css"}, {".json", "application/json"}, {".svg", "image/svg+xml"},
      {".png", "image/png"}, {".ico", "image/x-icon"}, {".ttf", "font/ttf"},
      {".woff", "font/woff"}, {".woff2", "font/woff2"}, {".wasm", "application/wasm"}};
  // Matches suffixes case-sensitively in table order, so "/app.mjs" gives text/javascript while
  // "/LOGO.PNG" falls through to application/octet-stream.
  for (auto& [ext, type] : types)
    if (ends_with(path, ext)) return std::string(type);
  return "application/octet-stream";
}

std::optional<AssetStore> AssetStore::load(std::string* error) {
  AssetStore store;
  for (std::size_t i = 0; i < kEmbeddedAssetCount; ++i) {
    const auto& a = kEmbeddedAssets[i];
    auto body = decompress(a.data, a.size);
    if (!body) {
      if (error) *error = std::string("embedded asset cannot be decompressed: ") + a.path;
      return std::nullopt;
    }
    // emplace keeps the first entry when two embedded assets share a path.
    store.assets_.emplace(a.path, Asset{std::move(*body), content_type_for(a.path)});
  }
  if (!store.contains("/index.html")) {
    if (error) *error = "embedded assets have no /index.html";
    return std::nullopt;
  }
  return store;
}

bool AssetStore::contains(std::string_view path) const { return assets_.find(path) != assets_.end(); }

const Asset& AssetStore::lookup(std::string_view path) const {
  auto it = assets_.find(path);
  if (it == assets_.end()) it = assets_.find(std::string_view("/index.html"));
  return it->second;
}

}  // namespace orvane::shell
