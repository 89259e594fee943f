#pragma once
// A test cluster setup for the connection and administration commands: its own
// configuration folder, a Harness calling the real dispatcher, saved clusters for
// each way of reaching the test broker, and unique names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/asio/co_spawn.hpp>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "broker/broker_env.h"
#include "support.h"

namespace orvane::testing {

// Unique per process and call, usable as a topic or group name.
inline std::string unique_name(const std::string& prefix) {
  static std::atomic<int> counter{0};
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  return prefix + "-" + std::to_string(::getpid()) + "-" + std::to_string(ms) + "-" + std::to_string(counter++);
}

// Runs `task` on the runtime and waits for its value.
template <class T>
T run_on(Runtime& runtime, boost::asio::awaitable<T> task) {
  std::promise<T> promise;
  auto future = promise.get_future();
  boost::asio::co_spawn(runtime.executor(), std::move(task), [&promise](std::exception_ptr e, T value) {
    if (e) promise.set_exception(e);
    else promise.set_value(std::move(value));
  });
  return future.get();
}

// How a saved cluster reaches the broker, and the password to connect with.
enum class Access { Plaintext, SaslPlain, Scram256, Scram512, SaslSslPlain, SaslSslScram256, SaslSslScram512, Ssl };

struct ClusterSettings {
  Json save;                            // kafka_save_cluster arguments without id/name
  std::optional<std::string> password;  // for kafka_connect / kafka_test_connection
};

inline ClusterSettings settings_for(const BrokerEnv& env, Access access) {
  auto sasl = [&](const char* listener, const char* method, const char* who, bool tls) {
    std::string p = std::string("ORVANE_BROKER_") + who;
    ClusterSettings s;
    s.save = Json{{"bootstrapServers", Json::array({env[std::string("ORVANE_BROKER_") + listener]})},
                  {"authMethod", method},
                  {"authConfig", Json{{"type", "Sasl"}, {"username", env[p + "_USER"]}}},
                  {"useTls", tls}};
    s.password = env[p + "_PASSWORD"];
    return s;
  };
  switch (access) {
    case Access::Plaintext:
      return {Json{{"bootstrapServers", Json::array({env["ORVANE_BROKER_PLAINTEXT"]})},
                   {"authMethod", "NONE"},
                   {"authConfig", Json{{"type", "None"}}}},
              std::nullopt};
    case Access::SaslPlain: return sasl("SASL_PLAINTEXT", "SASL_PLAIN", "PLAIN", false);
    case Access::Scram256: return sasl("SASL_PLAINTEXT", "SASL_SCRAM_256", "SCRAM256", false);
    case Access::Scram512: return sasl("SASL_PLAINTEXT", "SASL_SCRAM_512", "SCRAM512", false);
    case Access::SaslSslPlain: return sasl("SASL_SSL", "SASL_PLAIN", "PLAIN", true);
    case Access::SaslSslScram256: return sasl("SASL_SSL", "SASL_SCRAM_256", "SCRAM256", true);
    case Access::SaslSslScram512: return sasl("SASL_SSL", "SASL_SCRAM_512", "SCRAM512", true);
    case Access::Ssl:
      return {Json{{"bootstrapServers", Json::array({env["ORVANE_BROKER_SSL"]})},
                   {"authMethod", "SSL"},
                   {"authConfig", Json{{"type", "Ssl"},
                                       {"caPath", env["ORVANE_BROKER_CA"]},
                                       {"certPath", env["ORVANE_BROKER_CLIENT_CERT"]},
                                       {"keyPath", env["ORVANE_BROKER_CLIENT_KEY"]}}}},
              std::nullopt};
  }
  return {};
}

// A fresh configuration folder per test; SASL over TLS trusts the test CA through
// OpenSSL's default verify paths, as a cluster with a public certificate would.
class AdminTest : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  std::unique_ptr<Harness> h;

  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          unique_name(std::string("orvane-admin-") +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    if (auto& e = broker_env(); e.env) setenv("SSL_CERT_FILE", (*e.env)["ORVANE_BROKER_CA"].c_str(), 1);
    h = std::make_unique<Harness>();
  }
  void TearDown() override {
    h.reset();
    std::filesystem::remove_all(dir);
  }

  // Saves a cluster and returns its id.
  std::string save(const std::string& name, Json settings, bool read_only = false,
                   std::optional<std::string> id = std::nullopt) {
    settings["name"] = name;
    settings["readOnly"] = read_only;
    if (id) settings["id"] = *id;
    auto a = h->call("kafka_save_cluster", settings);
    EXPECT_TRUE(a.ok) << a.value.dump();
    return a.ok ? a.value["clusterId"].get<std::string>() : std::string();
  }

  Answer connect(const std::string& id, const std::optional<std::string>& password = std::nullopt) {
    Json args{{"clusterId", id}};
    if (password) args["password"] = *password;
    return h->call("kafka_connect", args);
  }

  // Saves and connects a cluster over plaintext; returns its id.
  std::string connected(const BrokerEnv& env, bool read_only = false) {
    std::string id = save(unique_name("cluster"), settings_for(env, Access::Plaintext).save, read_only);
    auto a = connect(id);
    EXPECT_TRUE(a.ok) << a.value.dump();
    return id;
  }

  // Log entries whose message is `message`, in order.
  std::vector<Json> logs(const std::string& message) const {
    std::vector<Json> out;
    for (auto& l : h->sink.logs())
      if (l["message"] == message) out.push_back(l);
    return out;
  }

  Json ok(const Answer& a) {
    EXPECT_TRUE(a.ok) << a.value.dump();
    return a.value;
  }
};

// The failure object of a rejected call, checked for its code.
inline ::testing::AssertionResult failed_with(const Answer& a, const std::string& code) {
  if (a.ok) return ::testing::AssertionFailure() << "succeeded: " << a.value.dump();
  if (!a.value.is_object() || a.value["code"] != code)
    return ::testing::AssertionFailure() << "expected " << code << ", got " << a.value.dump();
  return ::testing::AssertionSuccess();
}

}  // namespace orvane::testing
