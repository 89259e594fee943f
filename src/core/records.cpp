/*
 * Converts the shared records to and from nlohmann ordered JSON. Each reader walks an object's
 * members in order and checks the JSON kind of each known key. SeenKeys refuses a known key given
 * twice, and unknown keys are ignored. After the walk, the reader reports the first required key
 * that is missing. Errors are plain strings built by invalid_type, unknown_variant, missing and
 * duplicate; when a ReadContext carries positions, the end position of the enclosing object or
 * array is appended. Writers build objects in a fixed key order and leave out optional members
 * that hold nothing.
 */
#include "core/records.h"

#include <fmt/format.h>

#include <limits>
#include <set>

namespace orvane {

std::string ReadContext::at(const Json& node) const {
  // Returns an empty suffix when no positions were given or none is recorded for this node.
  // Positions hold the ends of objects and arrays, so callers pass the enclosing object or array.
  if (!positions) return {};
  auto p = positions->get(&node);
  if (!p) return {};
  return fmt::format(" at line {} column {}", p->line, p->column);
}

std::optional<int64_t> json_i64(const Json& v) {
  // Floats never match. A signed integer is taken as is and an unsigned one only up to INT64_MAX,
  // so 9223372036854775808 yields nullopt.
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<int64_t>();
  if (v.is_number_unsigned()) {
    auto u = v.get<uint64_t>();
    if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return static_cast<int64_t>(u);
  }
  return std::nullopt;
}

std::optional<int32_t> json_i32(const Json& v) {
  auto i = json_i64(v);
  // Range check on the 64-bit value, e.g. 2147483648 yields nullopt, which invalid_type then words
  // as an invalid value.
  if (!i || *i < std::numeric_limits<int32_t>::min() || *i > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(*i);
}

std::optional<uint64_t> json_u64(const Json& v) {
  if (v.is_number_unsigned()) return v.get<uint64_t>();
  // Accepts unsigned numbers and non-negative signed ones; -1 and 1.0 both yield nullopt.
  if (v.is_number_integer() && v.get<int64_t>() >= 0) return static_cast<uint64_t>(v.get<int64_t>());
  return std::nullopt;
}

std::string invalid_type(const Json& v, std::string_view expected) {
  // An integer that failed an integer target was out of range, so the message says "invalid
  // value". A float or any other kind gets "invalid type".
  if (v.is_number() && !v.is_number_float() && (expected == "i32" || expected == "i64" || expected == "u64"))
    return fmt::format("invalid value: {}, expected {}", json_kind(v), expected);
  return fmt::format("invalid type: {}, expected {}", json_kind(v), expected);
}

std::string unknown_variant(std::string_view got, std::initializer_list<std::string_view> allowed) {
  std::string list;
  for (auto a : allowed) {
    if (!list.empty()) list += ", ";
    // Each name is put in backticks and the names are joined by ", ", e.g. `a`, `b`.
    list += fmt::format("`{}`", a);
  }
  return fmt::format("unknown variant `{}`, expected one of {}", got, list);
}

namespace {

std::string missing(std::string_view key) { return fmt::format("missing field `{}`", key); }
std::string duplicate(std::string_view key) { return fmt::format("duplicate field `{}`", key); }

// Tracks which known keys an object has given, to refuse repeats.
class SeenKeys {
 public:
  // True only the first time a key is offered; later offers leave the set unchanged and return
  // false.
  bool first(std::string_view key) { return seen_.insert(std::string(key)).second; }

 private:
  std::set<std::string, std::less<>> seen_;
};

// Reads the "type" tag from anywhere in the object.
Result<std::string> read_tag(const Json& v, const ReadContext& ctx) {
  if (!v.is_object()) return fail(invalid_type(v, "internally tagged enum") + ctx.at(v));
  const Json* tag = nullptr;
  // Every member is scanned because duplicate keys stay in the object, so a second "type" anywhere
  // is refused rather than shadowed.
  for (auto& [k, val] : v.items()) {
    if (k != "type") continue;
    if (tag) return fail(duplicate("type") + ctx.at(v));
    tag = &val;
  }
  if (!tag) return fail(missing("type") + ctx.at(v));
  if (!tag->is_string()) return fail(invalid_type(*tag, "variant identifier") + ctx.at(v));
  return tag->get<std::string>();
}

Result<std::string> as_string(const Json& v, const ReadContext& ctx, const Json& owner) {
  // The position is looked up for owner, the enclosing object, not for the string member itself.
  if (!v.is_string()) return fail(invalid_type(v, "a string") + ctx.at(owner));
  return v.get<std::string>();
}

}  // namespace

std::string_view auth_method_text(AuthMethod m) {
  switch (m) {
    case AuthMethod::None: return "NONE";
    case AuthMethod::SaslPlain: return "SASL_PLAIN";
    case AuthMethod::SaslScram256: return "SASL_SCRAM_256";
    case AuthMethod::SaslScram512: return "SASL_SCRAM_512";
    case AuthMethod::Ssl: return "SSL";
  }
  // Reached only for a value outside the enum's five named members; it falls back to the None
  // text.
  return "NONE";
}

std::string_view auth_method_variant(AuthMethod m) {
  switch (m) {
    case AuthMethod::None: return "None";
    case AuthMethod::SaslPlain: return "SaslPlain";
    case AuthMethod::SaslScram256: return "SaslScram256";
    case AuthMethod::SaslScram512: return "SaslScram512";
    case AuthMethod::Ssl: return "Ssl";
  }
  return "None";
}

Result<AuthMethod> read_auth_method(const Json& v) {
  if (!v.is_string()) return fail(invalid_type(v, "enum AuthMethod"));
  // Matching is exact and case-sensitive against the upper-case wire texts, so "ssl" is refused.
  const auto& s = v.get_ref<const std::string&>();
  for (auto m : {AuthMethod::None, AuthMethod::SaslPlain, AuthMethod::SaslScram256, AuthMethod::SaslScram512,
                 AuthMethod::Ssl})
    if (s == auth_method_text(m)) return m;
  return fail(unknown_variant(s, {"NONE", "SASL_PLAIN", "SASL_SCRAM_256", "SASL_SCRAM_512", "SSL"}));
}

Result<AuthConfig> read_auth_config(const Json& v, const ReadContext& ctx) {
  auto tag = read_tag(v, ctx);
  if (!tag) return fail(std::move(tag).error());
  // A None config accepts and ignores any other members.
  if (*tag == "None") return AuthConfig{AuthNone{}};
  if (*tag == "Sasl") {
    SeenKeys seen;
    std::optional<std::string> user;
    // Only "username" is read; it must be a string and appear exactly once.
    for (auto& [k, val] : v.items()) {
      if (k != "username") continue;
      if (!seen.first(k)) return fail(duplicate(k) + ctx.at(v));
      auto s = as_string(val, ctx, v);
      if (!s) return fail(std::move(s).error());
      user = std::move(*s);
    }
    if (!user) return fail(missing("username") + ctx.at(v));
    return AuthConfig{AuthSasl{std::move(*user)}};
  }
  if (*tag == "Ssl") {
    SeenKeys seen;
    AuthSsl ssl;
    for (auto& [k, val] : v.items()) {
      // Picks the field for one of the three path keys; any other key leaves slot null and is
      // skipped.
      std::optional<std::string>* slot = k == "caPath" ? &ssl.caPath
                                         : k == "certPath" ? &ssl.certPath
                                         : k == "keyPath" ? &ssl.keyPath
                                                          : nullptr;
      if (!slot) continue;
      if (!seen.first(k)) return fail(duplicate(k) + ctx.at(v));
      // A null path is treated as absent, but it still counts toward the duplicate check above.
      if (val.is_null()) continue;
      auto s = as_string(val, ctx, v);
      if (!s) return fail(std::move(s).error());
      *slot = std::move(*s);
    }
    return AuthConfig{std::move(ssl)};
  }
  // Any other tag, such as "sasl" in lower case, is refused with the three allowed names.
  return fail(unknown_variant(*tag, {"None", "Sasl", "Ssl"}) + ctx.at(v));
}

Json write_auth_config(const AuthConfig& c) {
  // Keys are inserted with "type" first, and ordered_json keeps that order in the written text.
  Json j = Json::object();
  if (std::holds_alternative<AuthNone>(c)) {
    j["type"] = "None";
  } else if (auto* s = std::get_if<AuthSasl>(&c)) {
    j["type"] = "Sasl";
    j["username"] = s->username;
  } else {
    // The variant has three alternatives, so after None and Sasl only AuthSsl is left.
    auto& ssl = std::get<AuthSsl>(c);
    j["type"] = "Ssl";
    if (ssl.caPath) j["caPath"] = *ssl.caPath;
    if (ssl.certPath) j["certPath"] = *ssl.certPath;
    if (ssl.keyPath) j["keyPath"] = *ssl.keyPath;
  }
  return j;
}

Result<KafkaCluster> read_kafka_cluster(const Json& v, const ReadContext& ctx) {
  if (!v.is_object()) return fail(invalid_type(v, "struct KafkaCluster") + ctx.at(v));
  KafkaCluster c;
  SeenKeys seen;
  bool has_id = false, has_name = false, has_servers = false, has_method = false, has_config = false,
       has_created = false, has_updated = false;
  for (auto& [k, val] : v.items()) {
    // The three helpers capture val and return an error text or nullopt, so they are rebuilt for
    // each member.
    auto text = [&](std::string& out, bool& flag) -> std::optional<std::string> {
      auto s = as_string(val, ctx, v);
      if (!s) return std::move(s).error();
      out = std::move(*s);
      flag = true;
      return std::nullopt;
    };
    auto boolean = [&](bool& out) -> std::optional<std::string> {
      if (!val.is_boolean()) return invalid_type(val, "a boolean") + ctx.at(v);
      out = val.get<bool>();
      return std::nullopt;
    };
    auto opt_text = [&](std::optional<std::string>& out) -> std::optional<std::string> {
      if (val.is_null()) return std::nullopt;
      auto s = as_string(val, ctx, v);
      if (!s) return std::move(s).error();
      out = std::move(*s);
      return std::nullopt;
    };
    // Keys outside this set are ignored. Keys inside it are checked for repeats before their value
    // is read.
    static const std::set<std::string, std::less<>> known = {
        "id", "name", "bootstrapServers", "authMethod", "authConfig", "useTls",
        "color", "group", "readOnly", "createdAt", "updatedAt"};
    if (!known.count(k)) continue;
    if (!seen.first(k)) return fail(duplicate(k) + ctx.at(v));
    std::optional<std::string> err;
    if (k == "id") err = text(c.id, has_id);
    else if (k == "name") err = text(c.name, has_name);
    else if (k == "createdAt") err = text(c.createdAt, has_created);
    else if (k == "updatedAt") err = text(c.updatedAt, has_updated);
    else if (k == "useTls") err = boolean(c.useTls);
    else if (k == "readOnly") err = boolean(c.readOnly);
    else if (k == "color") err = opt_text(c.color);
    else if (k == "group") err = opt_text(c.group);
    else if (k == "bootstrapServers") {
      // An empty array is accepted. The first non-string element stops the read and is reported at
      // the array's position.
      if (!val.is_array()) err = invalid_type(val, "a sequence") + ctx.at(v);
      else {
        for (auto& s : val) {
          if (!s.is_string()) { err = invalid_type(s, "a string") + ctx.at(val); break; }
          c.bootstrapServers.push_back(s.get<std::string>());
        }
        has_servers = true;
      }
    } else if (k == "authMethod") {
      auto m = read_auth_method(val);
      // read_auth_method takes no context, so the cluster object's position is appended here.
      if (!m) err = std::move(m).error() + ctx.at(v);
      else { c.authMethod = *m; has_method = true; }
    } else if (k == "authConfig") {
      auto a = read_auth_config(val, ctx);
      if (!a) err = std::move(a).error();
      else { c.authConfig = std::move(*a); has_config = true; }
    }
    // The first bad member in document order ends the read, so later members are not checked.
    if (err) return fail(std::move(*err));
  }
  // Checked in this order after the walk, so {} reports missing field `id` first. useTls,
  // readOnly, color and group may be left out and keep their defaults.
  const std::pair<bool, const char*> required[] = {
      {has_id, "id"}, {has_name, "name"}, {has_servers, "bootstrapServers"}, {has_method, "authMethod"},
      {has_config, "authConfig"}, {has_created, "createdAt"}, {has_updated, "updatedAt"}};
  for (auto& [present, key] : required)
    if (!present) return fail(missing(key) + ctx.at(v));
  return c;
}

Json write_kafka_cluster(const KafkaCluster& c) {
  // The key order here fixes the order in the written text; color and group are omitted when
  // empty.
  Json j = Json::object();
  j["id"] = c.id;
  j["name"] = c.name;
  j["bootstrapServers"] = c.bootstrapServers;
  j["authMethod"] = std::string(auth_method_text(c.authMethod));
  j["authConfig"] = write_auth_config(c.authConfig);
  j["useTls"] = c.useTls;
  if (c.color) j["color"] = *c.color;
  if (c.group) j["group"] = *c.group;
  j["readOnly"] = c.readOnly;
  j["createdAt"] = c.createdAt;
  j["updatedAt"] = c.updatedAt;
  return j;
}

Result<ConsumeStartPosition> read_start_position(const Json& v) {
  // The context is empty, so none of these errors carry a line and column.
  ReadContext ctx;
  auto tag = read_tag(v, ctx);
  if (!tag) return fail(std::move(tag).error());
  if (*tag == "beginning") return ConsumeStartPosition{StartBeginning{}};
  if (*tag == "end") return ConsumeStartPosition{StartEnd{}};
  // Both numbers must be integers that fit their types. Negative values pass, e.g. partition 0
  // with offset -1 is read as given.
  if (*tag == "offset") {
    SeenKeys seen;
    std::optional<int32_t> partition;
    std::optional<int64_t> offset;
    for (auto& [k, val] : v.items()) {
      if (k == "partition") {
        if (!seen.first(k)) return fail(duplicate(k));
        partition = json_i32(val);
        if (!partition) return fail(invalid_type(val, "i32"));
      } else if (k == "offset") {
        if (!seen.first(k)) return fail(duplicate(k));
        offset = json_i64(val);
        if (!offset) return fail(invalid_type(val, "i64"));
      }
    }
    // When both are missing, partition is the one reported.
    if (!partition) return fail(missing("partition"));
    if (!offset) return fail(missing("offset"));
    return ConsumeStartPosition{StartOffset{*partition, *offset}};
  }
  if (*tag == "timestamp") {
    SeenKeys seen;
    std::optional<std::string> ts;
    // The timestamp text is stored as given, without parsing.
    for (auto& [k, val] : v.items()) {
      if (k != "timestamp") continue;
      if (!seen.first(k)) return fail(duplicate(k));
      if (!val.is_string()) return fail(invalid_type(val, "a string"));
      ts = val.get<std::string>();
    }
    if (!ts) return fail(missing("timestamp"));
    return ConsumeStartPosition{StartTimestamp{std::move(*ts)}};
  }
  return fail(unknown_variant(*tag, {"beginning", "end", "offset", "timestamp"}));
}

namespace {

Result<MessageHeader> read_header(const Json& v) {
  if (!v.is_object()) return fail(invalid_type(v, "struct MessageHeader"));
  SeenKeys seen;
  std::optional<std::string> key, value;
  for (auto& [k, val] : v.items()) {
    // Both key and value are required strings; any other member is ignored.
    std::optional<std::string>* slot = k == "key" ? &key : k == "value" ? &value : nullptr;
    if (!slot) continue;
    if (!seen.first(k)) return fail(duplicate(k));
    if (!val.is_string()) return fail(invalid_type(val, "a string"));
    *slot = val.get<std::string>();
  }
  if (!key) return fail(missing("key"));
  if (!value) return fail(missing("value"));
  return MessageHeader{std::move(*key), std::move(*value)};
}

}  // namespace

Result<PublishMessageRequest> read_publish_request(const Json& v) {
  if (!v.is_object()) return fail(invalid_type(v, "struct PublishMessageRequest"));
  PublishMessageRequest r;
  SeenKeys seen;
  bool has_topic = false, has_value = false, has_headers = false;
  for (auto& [k, val] : v.items()) {
    // Members other than these five are ignored.
    if (k != "topicName" && k != "partition" && k != "key" && k != "value" && k != "headers") continue;
    if (!seen.first(k)) return fail(duplicate(k));
    if (k == "topicName" || k == "value") {
      if (!val.is_string()) return fail(invalid_type(val, "a string"));
      (k == "topicName" ? r.topicName : r.value) = val.get<std::string>();
      (k == "topicName" ? has_topic : has_value) = true;
    } else if (k == "partition") {
      // A null partition or key is treated as absent but still counts as seen, so a second one is
      // refused.
      if (val.is_null()) continue;
      auto p = json_i32(val);
      if (!p) return fail(invalid_type(val, "i32"));
      r.partition = *p;
    } else if (k == "key") {
      if (val.is_null()) continue;
      if (!val.is_string()) return fail(invalid_type(val, "a string"));
      r.key = val.get<std::string>();
    } else {
      if (!val.is_array()) return fail(invalid_type(val, "a sequence"));
      // Headers keep their array order, and an empty array is accepted. The first bad header ends
      // the read without naming its index.
      for (auto& h : val) {
        auto header = read_header(h);
        if (!header) return fail(std::move(header).error());
        r.headers.push_back(std::move(*header));
      }
      has_headers = true;
    }
  }
  // headers is required even though an empty array will do.
  if (!has_topic) return fail(missing("topicName"));
  if (!has_value) return fail(missing("value"));
  if (!has_headers) return fail(missing("headers"));
  return r;
}

}  // namespace orvane
