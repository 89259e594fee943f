/*
 * Turns a command name and its JSON arguments into a running command. A fixed table of 25 entries
 * maps each "kafka_" name to a runner built by one macro. The runner reads the arguments into the
 * command's record with ArgReader and starts the body as a coroutine on the runtime's executor.
 * Reading stops at the first bad argument, and the reply then carries that refusal instead of
 * running the body; otherwise it carries the body's result or its error as JSON. dispatch_command
 * returns as soon as the task is spawned, so the reply comes later from a runtime thread.
 */
#include "app/dispatcher.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <fmt/format.h>

#include <array>

#include "commands/bodies.h"

namespace orvane {

namespace {

// Reads a command's arguments in table order; the first bad one wins.
class ArgReader {
 public:
  // args_ is a reference, so the Json must outlive the reader; in run_command it is the task's own
  // copy.
  ArgReader(std::string_view command, const Json& args) : command_(command), args_(args) {}

  bool failed() const { return error_.has_value(); }
  // Call only after failed() returns true.
  std::string error() const { return *error_; }

  // A missing, null or non-string value gives "" and records the refusal; after that, every later
  // read returns a default.
  std::string text(const char* key) {
    std::string out;
    if (auto* v = required(key)) {
      if (v->is_string()) out = v->get<std::string>();
      else refuse(key, invalid_type(*v, "a string"));
    }
    return out;
  }

  std::vector<std::string> text_list(const char* key) {
    std::vector<std::string> out;
    if (auto* v = required(key)) {
      // Stops at the first non-string element; the partial list is dropped because reading has
      // failed.
      if (!v->is_array()) refuse(key, invalid_type(*v, "a sequence"));
      else
        for (auto& e : *v) {
          if (!e.is_string()) { refuse(key, invalid_type(e, "a string")); break; }
          out.push_back(e.get<std::string>());
        }
    }
    return out;
  }

  // Takes whatever json_i32 accepts; otherwise the result is 0 with a refusal.
  int32_t i32(const char* key) {
    if (auto* v = required(key)) {
      if (auto i = json_i32(*v)) return *i;
      refuse(key, invalid_type(*v, "i32"));
    }
    return 0;
  }

  // Absent and null both give nullopt without a refusal; only a present value of the wrong type is
  // refused.
  std::optional<std::string> opt_text(const char* key) {
    auto* v = optional(key);
    if (!v) return std::nullopt;
    if (!v->is_string()) { refuse(key, invalid_type(*v, "a string")); return std::nullopt; }
    return v->get<std::string>();
  }

  std::optional<bool> opt_bool(const char* key) {
    auto* v = optional(key);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) { refuse(key, invalid_type(*v, "a boolean")); return std::nullopt; }
    return v->get<bool>();
  }

  std::optional<uint64_t> opt_u64(const char* key) {
    auto* v = optional(key);
    if (!v) return std::nullopt;
    if (auto u = json_u64(*v)) return u;
    refuse(key, invalid_type(*v, "u64"));
    return std::nullopt;
  }

  std::optional<std::vector<int32_t>> opt_i32_list(const char* key) {
    auto* v = optional(key);
    if (!v) return std::nullopt;
    if (!v->is_array()) { refuse(key, invalid_type(*v, "a sequence")); return std::nullopt; }
    std::vector<int32_t> out;
    for (auto& e : *v) {
      auto i = json_i32(e);
      if (!i) { refuse(key, invalid_type(e, "i32")); return std::nullopt; }
      out.push_back(*i);
    }
    return out;
  }

  std::optional<std::vector<std::pair<std::string, std::string>>> opt_text_map(const char* key) {
    auto* v = optional(key);
    if (!v) return std::nullopt;
    if (!v->is_object()) { refuse(key, invalid_type(*v, "a map")); return std::nullopt; }
    // Every value must be a string; a single bad value refuses the whole map.
    std::vector<std::pair<std::string, std::string>> out;
    for (auto& [k, e] : v->items()) {
      if (!e.is_string()) { refuse(key, invalid_type(e, "a string")); return std::nullopt; }
      // A repeated name keeps the last value, as a map would.
      bool replaced = false;
      for (auto& p : out)
        if (p.first == k) { p.second = e.get<std::string>(); replaced = true; }
      if (!replaced) out.emplace_back(k, e.get<std::string>());
    }
    return out;
  }

  // The reader returns a Result, and its error text becomes the refusal detail.
  template <class T, class ReadFn>
  std::optional<T> opt_record(const char* key, ReadFn read) {
    auto* v = optional(key);
    if (!v) return std::nullopt;
    auto r = read(*v);
    if (r) return std::move(r).value();
    refuse(key, r.error());
    return std::nullopt;
  }

  template <class T, class ReadFn>
  T record(const char* key, ReadFn read) {
    if (auto* v = required(key)) {
      auto r = read(*v);
      if (r) return std::move(r).value();
      refuse(key, r.error());
    }
    return T{};
  }

 private:
  std::string_view command_;
  const Json& args_;
  std::optional<std::string> error_;

  // The first member with this key; a repeated key is refused.
  const Json* find(const char* key) {
    // Non-object arguments find nothing, so every required key reads as missing; [] for connect
    // gives "command kafka_connect missing required key clusterId".
    if (!args_.is_object()) return nullptr;
    const Json* found = nullptr;
    for (auto& [k, v] : args_.items()) {
      if (k != key) continue;
      if (found) { refuse(key, fmt::format("duplicate field `{}`", key)); return nullptr; }
      found = &v;
    }
    return found;
  }

  const Json* required(const char* key) {
    if (failed()) return nullptr;
    const Json* v = find(key);
    if (failed()) return nullptr;
    // Checks run in a fixed order: a duplicate key first (inside find), then a missing key, then
    // null.
    if (!v) { refuse(key, fmt::format("command {} missing required key {}", command_, key)); return nullptr; }
    if (v->is_null()) { refuse(key, invalid_type(*v, "a value")); return nullptr; }
    return v;
  }

  const Json* optional(const char* key) {
    if (failed()) return nullptr;
    const Json* v = find(key);
    if (failed() || !v || v->is_null()) return nullptr;
    return v;
  }

  void refuse(const char* key, const std::string& detail) {
    // Only the first refusal is kept, so the message names the first bad key in reading order, for
    // example "invalid args `clusterId` for command `kafka_connect`: …".
    if (!error_) error_ = fmt::format("invalid args `{}` for command `{}`: {}", key, command_, detail);
  }
};

using Runner = void (*)(const CommandEnv&, std::string_view, const Json&, Reply);

// Reads the arguments, then runs the body as a task and answers.
template <class Args, class Read, class Body>
void run_command(const CommandEnv& env, std::string_view name, const Json& json, Reply reply, Read read, Body body) {
  // The task captures env, json and an owned copy of the name, so they stay valid after the caller
  // returns.
  auto task = [env, name = std::string(name), json, reply = std::move(reply), read, body]() -> asio::awaitable<void> {
    ArgReader r(name, json);
    // Every read in the list still runs after a failure, but each returns a default at once and
    // the record is discarded.
    Args args = read(r);
    if (r.failed()) {
      reply(Answer{false, Json(r.error())});
      co_return;
    }
    // The body receives its own copy of env and the moved record.
    CommandOutcome out = co_await body(env, std::move(args));
    if (out) reply(Answer{true, std::move(out).value()});
    else reply(Answer{false, out.error().to_json()});
  };
  // Detached, so nothing awaits the task; its only output is the reply.
  asio::co_spawn(env.runtime->executor(), std::move(task), asio::detached);
}

struct Entry {
  std::string_view name;
  Runner run;
};

// Builds an entry named "kafka_" plus NAME whose body is commands::NAME. The record is
// brace-initialized from the listed reads, and a braced list evaluates left to right, so the first
// bad argument in table order wins. [[maybe_unused]] covers NoArgs, whose list reads nothing.
#define ORVANE_COMMAND(NAME, ARGS, ...)                                                         \
  Entry {                                                                                        \
    "kafka_" #NAME, [](const CommandEnv& env, std::string_view n, const Json& j, Reply reply) { \
      run_command<ARGS>(env, n, j, std::move(reply), []([[maybe_unused]] ArgReader& r) { return ARGS __VA_ARGS__; },    \
                        &commands::NAME);                                                        \
    }                                                                                            \
  }

// Named lambdas adapt the record readers to the ReadFn parameter of record.
auto read_method = [](const Json& v) { return read_auth_method(v); };
auto read_config = [](const Json& v) { return read_auth_config(v); };

// Lookups scan this table linearly by name.
const std::array<Entry, 25> kCommands = {{
    ORVANE_COMMAND(list_clusters, NoArgs, {}),
    ORVANE_COMMAND(save_cluster, SaveClusterArgs,
                   {r.opt_text("id"), r.text("name"), r.text_list("bootstrapServers"),
                    r.record<AuthMethod>("authMethod", read_method),
                    r.record<AuthConfig>("authConfig", read_config), r.opt_bool("useTls"), r.opt_text("color"),
                    r.opt_text("group"), r.opt_bool("readOnly")}),
    ORVANE_COMMAND(delete_cluster, ClusterIdArgs, {r.text("clusterId")}),
    ORVANE_COMMAND(write_file, WriteFileArgs,
                   {r.text("path"), r.text("content"),
                    r.opt_record<WritePiece>("piece", [](const Json& v) { return read_write_piece(v); })}),
    ORVANE_COMMAND(connect, ConnectArgs, {r.text("clusterId"), r.opt_text("password"), r.opt_text("keyPassword")}),
    ORVANE_COMMAND(test_connection, TestConnectionArgs,
                   {r.text_list("bootstrapServers"), r.record<AuthMethod>("authMethod", read_method),
                    r.record<AuthConfig>("authConfig", read_config), r.opt_text("password"),
                    r.opt_text("keyPassword"), r.opt_bool("useTls")}),
    ORVANE_COMMAND(disconnect, ClusterIdArgs, {r.text("clusterId")}),
    ORVANE_COMMAND(health_check, ClusterIdArgs, {r.text("clusterId")}),
    ORVANE_COMMAND(get_cluster_info, ClusterIdArgs, {r.text("clusterId")}),
    ORVANE_COMMAND(list_brokers, ClusterIdArgs, {r.text("clusterId")}),
    ORVANE_COMMAND(get_broker_config, BrokerArgs, {r.text("clusterId"), r.i32("brokerId")}),
    ORVANE_COMMAND(get_broker_version, BrokerArgs, {r.text("clusterId"), r.i32("brokerId")}),
    ORVANE_COMMAND(list_topics, ClusterIdArgs, {r.text("clusterId")}),
    ORVANE_COMMAND(get_topic_details, TopicArgs, {r.text("clusterId"), r.text("topicName")}),
    ORVANE_COMMAND(get_topic_config, TopicArgs, {r.text("clusterId"), r.text("topicName")}),
    ORVANE_COMMAND(update_topic_config, UpdateTopicConfigArgs,
                   {r.text("clusterId"), r.text("topicName"), r.text("configKey"), r.text("configValue")}),
    ORVANE_COMMAND(create_topic, CreateTopicArgs,
                   {r.text("clusterId"), r.text("topicName"), r.i32("numPartitions"), r.i32("replicationFactor"),
                    r.opt_text_map("configs")}),
    ORVANE_COMMAND(delete_topic, TopicArgs, {r.text("clusterId"), r.text("topicName")}),
    ORVANE_COMMAND(list_consumer_groups, ClusterIdArgs, {r.text("clusterId")}),
    ORVANE_COMMAND(get_consumer_group_details, GroupArgs, {r.text("clusterId"), r.text("groupId")}),
    ORVANE_COMMAND(start_consuming, StartConsumingArgs,
                   {r.text("clusterId"), r.text("topicName"),
                    r.record<ConsumeStartPosition>("startFrom", [](const Json& v) { return read_start_position(v); }),
                    r.opt_i32_list("partitions"), r.opt_u64("bufferLimit"), r.opt_text("groupId")}),
    ORVANE_COMMAND(stop_consuming, ConsumerArgs, {r.text("clusterId"), r.text("consumerId")}),
    ORVANE_COMMAND(pause_consuming, ConsumerArgs, {r.text("clusterId"), r.text("consumerId")}),
    ORVANE_COMMAND(resume_consuming, ConsumerArgs, {r.text("clusterId"), r.text("consumerId")}),
    ORVANE_COMMAND(publish_message, PublishArgs,
                   {r.text("clusterId"),
                    r.record<PublishMessageRequest>("request", [](const Json& v) { return read_publish_request(v); })}),
}};

#undef ORVANE_COMMAND

}  // namespace

Result<Json> read_call_args(std::string_view command, std::string_view text) {
  auto parsed = parse_json_strict(text);
  // A strict-parse refusal is wrapped with the command name; success unwraps the parsed value.
  if (!parsed) return fail(fmt::format("invalid args for command `{}`: not valid JSON text: {}", command, parsed.error()));
  return std::move(parsed->value);
}

bool is_command_name(std::string_view name) {
  for (auto& e : kCommands)
    if (e.name == name) return true;
  return false;
}

bool dispatch_command(const CommandEnv& env, std::string_view name, Json args, Reply reply) {
  for (auto& e : kCommands) {
    if (e.name != name) continue;
    // The runner gets e.name, which points into the static table rather than into the caller's
    // string. An unknown name returns false without ever calling reply.
    e.run(env, e.name, args, std::move(reply));
    return true;
  }
  return false;
}

}  // namespace orvane
