/*
 * Keeps the saved cluster definitions as one JSON file and runs every access under one
 * process-wide mutex. Each public operation runs inside locked: it loads the whole file with
 * load_settings_inner, changes the list in memory and, when something changed, writes it back with
 * save_settings_inner, so the steps of different callers never interleave. An exception that
 * escapes an operation sets a poisoned flag, and every later call then fails. Parsing is strict:
 * the top level must be an object holding exactly one clusters array.
 */
#include "settings/cluster_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <fmt/format.h>

namespace orvane::settings {

namespace fs = std::filesystem;

namespace {

// One lock for the whole process; it guards the file and g_poisoned.
std::mutex SETTINGS_LOCK;
bool g_poisoned = false;  // guarded by SETTINGS_LOCK

// Runs one operation under the lock. An operation that ends by an exception
// breaks the lock for the rest of the process.
template <class T>
Result<T> locked(const std::function<Result<T>()>& op) {
  std::lock_guard lock(SETTINGS_LOCK);
  // Once the flag is set, every later call fails here without running op.
  if (g_poisoned) return fail(std::string("Settings lock poisoned: a previous settings operation ended abnormally"));
  try {
    return op();
  } catch (const std::exception& e) {
    g_poisoned = true;
    return fail(fmt::format("Settings lock poisoned: {}", e.what()));
  } catch (...) {
    g_poisoned = true;
    return fail(std::string("Settings lock poisoned: an unknown failure"));
  }
}

std::optional<fs::path> config_dir() {
  // XDG_CONFIG_HOME is used only when it is set, non-empty and absolute; otherwise the folder is
  // $HOME/.config, e.g. HOME=/home/u gives /home/u/.config. With neither, the path lookup fails.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg && fs::path(xdg).is_absolute()) return fs::path(xdg);
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".config";
  return std::nullopt;
}

// Reads the current errno, so it must be called before any other system call can change it.
std::string errno_text() { return std::strerror(errno); }

Result<KafkaSettings> load_settings_inner() {
  auto path = get_settings_path();
  if (!path) return fail(std::move(path).error());
  std::error_code ec;
  bool exists = fs::exists(*path, ec);
  // Only a missing file is an empty store; anything else unreadable is an
  // error, so a later write can never replace a real file with an empty list.
  if (!ec && !exists) return KafkaSettings{};
  if (ec) return fail(fmt::format("Failed to read settings: {}", ec.message()));
  std::string text;
  // Reads the whole file with POSIX calls in 64 KiB chunks until read returns 0, and retries a
  // read that a signal interrupted.
  int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(fmt::format("Failed to read settings: {}", errno_text()));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      // Copies the message before close, because close may overwrite errno.
      std::string err = errno_text();
      ::close(fd);
      return fail(fmt::format("Failed to read settings: {}", err));
    }
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  // UTF-8 is checked before parsing, so a file with invalid bytes fails with its own message.
  if (!is_valid_utf8(text)) return fail(std::string("Failed to read settings: stream did not contain valid UTF-8"));
  auto settings = parse_settings(text);
  if (!settings) return fail(fmt::format("Failed to parse settings: {}", settings.error()));
  return settings;
}

// Writes the whole file through a temporary file in the same folder, flushed
// to disk and renamed over the store, so a crash never leaves half a file.
Result<Unit> save_settings_inner(const KafkaSettings& settings) {
  auto path = get_settings_path();
  if (!path) return fail(std::move(path).error());
  std::error_code ec;
  // create_directories reports no error when the folder already exists.
  fs::create_directories(path->parent_path(), ec);
  if (ec) return fail(fmt::format("Failed to create config directory: {}", ec.message()));
  std::string text = serialize_settings(settings);
  fs::path tmp = *path;
  // The process id in the temporary name keeps two processes from writing to the same temporary
  // file.
  tmp += fmt::format(".tmp-{}", ::getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fail(fmt::format("Failed to write settings: {}", errno_text()));
  size_t written = 0;
  // write may accept fewer bytes than asked, so the loop moves forward by what each call returned
  // until the whole text is written.
  while (written < text.size()) {
    ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::string err = errno_text();
      ::close(fd);
      ::unlink(tmp.c_str());
      return fail(fmt::format("Failed to write settings: {}", err));
    }
    written += static_cast<size_t>(n);
  }
  // fsync before close and rename makes the data durable before the store's name points at it. If
  // either call fails, the temporary file is removed and the store is left as it was.
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    std::string err = errno_text();
    ::unlink(tmp.c_str());
    return fail(fmt::format("Failed to write settings: {}", err));
  }
  if (::rename(tmp.c_str(), path->c_str()) != 0) {
    std::string err = errno_text();
    ::unlink(tmp.c_str());
    return fail(fmt::format("Failed to write settings: {}", err));
  }
  // Syncing the folder makes the rename itself durable. A failure to open the folder is ignored,
  // because the new file is already in place.
  if (int dir = ::open(path->parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return Unit{};
}

}  // namespace

Result<fs::path> get_settings_path() {
  auto dir = config_dir();
  if (!dir) return fail(std::string("Could not find config directory"));
  fs::path folder = *dir / "brevanta-suite";
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    fs::create_directories(folder, ec);
    if (ec) return fail(fmt::format("Failed to create config directory: {}", ec.message()));
  }
  return folder / "kafka_clusters.json";
}

std::string serialize_settings(const KafkaSettings& settings) {
  Json root = Json::object();
  root["clusters"] = Json::array();
  for (auto& c : settings.clusters) root["clusters"].push_back(write_kafka_cluster(c));
  return to_pretty(root);
}

Result<KafkaSettings> parse_settings(std::string_view text) {
  auto parsed = parse_json_strict(text);
  if (!parsed) return fail(std::move(parsed).error());
  const Json& root = parsed->value;
  ReadContext ctx{&parsed->positions};
  // ctx.at appends the value's position, taken from the positions the strict parser recorded, to
  // each message.
  if (!root.is_object()) return fail(invalid_type(root, "struct KafkaSettings") + ctx.at(root));
  const Json* clusters = nullptr;
  // Keys other than clusters are ignored. A second clusters key is an error rather than the last
  // one winning.
  for (auto& [k, v] : root.items()) {
    if (k != "clusters") continue;
    if (clusters) return fail("duplicate field `clusters`" + ctx.at(root));
    clusters = &v;
  }
  if (!clusters) return fail("missing field `clusters`" + ctx.at(root));
  if (!clusters->is_array()) return fail(invalid_type(*clusters, "a sequence") + ctx.at(root));
  KafkaSettings out;
  // The first element that fails to read stops the parse, so a partial list is never returned.
  for (auto& element : *clusters) {
    auto c = read_kafka_cluster(element, ctx);
    if (!c) return fail(std::move(c).error());
    out.clusters.push_back(std::move(*c));
  }
  return out;
}

Result<std::vector<KafkaCluster>> list_clusters() {
  return locked<std::vector<KafkaCluster>>([]() -> Result<std::vector<KafkaCluster>> {
    auto s = load_settings_inner();
    if (!s) return fail(std::move(s).error());
    return std::move(s->clusters);
  });
}

Result<std::optional<KafkaCluster>> get_cluster(const std::string& id) {
  return locked<std::optional<KafkaCluster>>([&]() -> Result<std::optional<KafkaCluster>> {
    auto s = load_settings_inner();
    if (!s) return fail(std::move(s).error());
    for (auto& c : s->clusters)
      if (c.id == id) return std::optional<KafkaCluster>(c);
    return std::optional<KafkaCluster>();
  });
}

Result<KafkaCluster> add_cluster(const KafkaCluster& cluster) {
  return locked<KafkaCluster>([&]() -> Result<KafkaCluster> {
    auto s = load_settings_inner();
    if (!s) return fail(std::move(s).error());
    // The id is not checked, so adding the same id twice stores two entries.
    s->clusters.push_back(cluster);
    auto saved = save_settings_inner(*s);
    if (!saved) return fail(std::move(saved).error());
    return cluster;
  });
}

Result<KafkaCluster> update_cluster(const std::string& id, const KafkaCluster& cluster) {
  return locked<KafkaCluster>([&]() -> Result<KafkaCluster> {
    auto s = load_settings_inner();
    if (!s) return fail(std::move(s).error());
    for (auto& c : s->clusters) {
      if (c.id != id) continue;
      c = cluster;
      auto saved = save_settings_inner(*s);
      if (!saved) return fail(std::move(saved).error());
      return cluster;
    }
    // Only the first entry with a matching id is replaced. When no entry matches, nothing is
    // written.
    return fail(fmt::format("Cluster not found: {}", id));
  });
}

Result<Unit> delete_cluster(const std::string& id) {
  return locked<Unit>([&]() -> Result<Unit> {
    auto s = load_settings_inner();
    if (!s) return fail(std::move(s).error());
    // Removes every entry with this id, and writes the file even when none matched.
    std::erase_if(s->clusters, [&](const KafkaCluster& c) { return c.id == id; });
    return save_settings_inner(*s);
  });
}

Result<KafkaCluster> save_cluster(const std::string& id,
                                  const std::function<KafkaCluster(const KafkaCluster* stored)>& make) {
  return locked<KafkaCluster>([&]() -> Result<KafkaCluster> {
    auto s = load_settings_inner();
    if (!s) return fail(std::move(s).error());
    KafkaCluster* stored = nullptr;
    for (auto& c : s->clusters)
      if (c.id == id) {
        stored = &c;
        break;
      }
    // make runs under the lock and gets a pointer into the loaded list, or null for a new id. It
    // must not call back into the store, because the mutex is not recursive.
    KafkaCluster def = make(stored);
    if (stored) *stored = def;
    else s->clusters.push_back(def);
    auto saved = save_settings_inner(*s);
    if (!saved) return fail(std::move(saved).error());
    return def;
  });
}

Result<Unit> with_settings_lock(const std::function<void()>& op) {
  return locked<Unit>([&]() -> Result<Unit> {
    // An exception thrown by op poisons the lock, as it does for any other operation.
    op();
    return Unit{};
  });
}

}  // namespace orvane::settings
