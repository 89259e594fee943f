// Connecting, testing, disconnecting and health checks against the test broker,
// over every listener and authentication method.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <future>
#include <regex>

#include "broker/admin_support.h"
#include "kafka/client.h"

using namespace orvane;
using namespace orvane::testing;
using namespace std::chrono_literals;

namespace {

// Pairs the suffix that the instantiation lambda turns into each test's name with the Access value
// that settings_for turns into saved cluster settings and an optional password.
struct AccessCase {
  const char* name;
  Access access;
};

// One case per listener and authentication method; each case runs the whole test, connect, health
// check and disconnect sequence once.
const AccessCase kAccess[] = {
    {"Plaintext", Access::Plaintext},
    {"SaslPlain", Access::SaslPlain},
    {"ScramSha256", Access::Scram256},
    {"ScramSha512", Access::Scram512},
    {"SaslSslPlain", Access::SaslSslPlain},
    {"SaslSslScramSha256", Access::SaslSslScram256},
    {"SaslSslScramSha512", Access::SaslSslScram512},
    {"SslClientCertificate", Access::Ssl},
};

class ConnectTest : public AdminTest, public ::testing::WithParamInterface<AccessCase> {};

// The test command works without a registered id, so its log has a null clusterId. Save and
// connect then register the id, and the health check answers for it. After the disconnect the id
// is unknown, so a second health check fails with CONNECTION_ERROR.
TEST_P(ConnectTest, TestsConnectsChecksAndDisconnects) {
  REQUIRE_BROKER(env);
  ClusterSettings s = settings_for(*env, GetParam().access);
  int nodes = std::stoi((*env)["ORVANE_BROKER_NODES"]);

  // The test command takes the password inside the settings object, while connect receives it as a
  // separate argument.
  Json test_args = s.save;
  if (s.password) test_args["password"] = *s.password;
  Json tested = ok(h->call("kafka_test_connection", test_args));
  // The size checks fix the answers to exactly these keys: three for the test command (success,
  // brokerCount, latencyMs) and four for connect, which adds clusterId and controllerId.
  ASSERT_EQ(tested.size(), 3u) << tested.dump();
  EXPECT_EQ(tested["success"], true);
  EXPECT_EQ(tested["brokerCount"], nodes);
  EXPECT_TRUE(tested["latencyMs"].is_number_unsigned());
  auto test_logs = logs("test_connection completed");
  ASSERT_EQ(test_logs.size(), 1u);
  EXPECT_TRUE(test_logs[0]["clusterId"].is_null());
  // The test log's details hold the first bootstrap server, taken as it was saved.
  EXPECT_EQ(test_logs[0]["details"], s.save["bootstrapServers"][0]);

  std::string id = save(GetParam().name, s.save);
  Json connected = ok(connect(id, s.password));
  ASSERT_EQ(connected.size(), 4u) << connected.dump();
  EXPECT_EQ(connected["success"], true);
  EXPECT_EQ(connected["clusterId"], id);
  EXPECT_EQ(connected["brokerCount"], nodes);
  EXPECT_TRUE(connected["controllerId"].is_number_integer());
  auto connect_logs = logs("connect completed");
  ASSERT_EQ(connect_logs.size(), 1u);
  EXPECT_EQ(connect_logs[0]["clusterId"], id);
  // With ORVANE_BROKER_NODES set to 3, the details read "3 brokers".
  EXPECT_EQ(connect_logs[0]["details"], std::to_string(nodes) + " brokers");

  Json health = ok(h->call("kafka_health_check", Json{{"clusterId", id}}));
  EXPECT_EQ(health.size(), 3u);
  EXPECT_EQ(health["healthy"], true);
  EXPECT_EQ(health["clusterId"], id);
  EXPECT_TRUE(health["latencyMs"].is_number_unsigned());

  EXPECT_EQ(ok(h->call("kafka_disconnect", Json{{"clusterId", id}})), Json({{"success", true}}));
  // After the disconnect the id has no connection, so the command fails instead of reconnecting.
  EXPECT_TRUE(failed_with(h->call("kafka_health_check", Json{{"clusterId", id}}), "CONNECTION_ERROR"));
  // The health check never reports, neither success nor failure.
  EXPECT_TRUE(logs("health_check completed").empty());
  EXPECT_TRUE(logs("health_check failed").empty());
}

INSTANTIATE_TEST_SUITE_P(EveryAccess, ConnectTest, ::testing::ValuesIn(kAccess),
                         [](const auto& info) { return std::string(info.param.name); });

// When wrong_user is true the username is replaced; otherwise the password is replaced. The other
// field keeps the value settings_for gave it.
struct BadCredentials {
  const char* name;
  Access access;
  bool wrong_user;
};

// Only the Scram512 case swaps the user; the rest send a wrong password over plain SASL, SCRAM and
// SASL over TLS.
const BadCredentials kBadCredentials[] = {
    {"PlainWrongPassword", Access::SaslPlain, false},
    {"Scram256WrongPassword", Access::Scram256, false},
    {"Scram512WrongUser", Access::Scram512, true},
    {"SaslSslScram512WrongPassword", Access::SaslSslScram512, false},
};

class BadCredentialsTest : public AdminTest, public ::testing::WithParamInterface<BadCredentials> {};

// librdkafka keeps retrying a refused login until the metadata wait runs out; the
// commands give up at the first authentication failure and say so.
TEST_P(BadCredentialsTest, FailWithTheAuthenticationErrorBeforeTheTimeOut) {
  REQUIRE_BROKER(env);
  ClusterSettings s = settings_for(*env, GetParam().access);
  // The username is made unique by unique_name, so no account of that name exists on the broker.
  if (GetParam().wrong_user) s.save["authConfig"]["username"] = "nobody-" + unique_name("user");
  else s.password = "not-the-password";
  // Both commands must fail with this prefix. The SASL detail that librdkafka reports follows it.
  const std::string expected =
      "Failed to fetch metadata: Meta data fetch error: Authentication (Local: Authentication failure): ";

  Json test_args = s.save;
  test_args["password"] = *s.password;
  auto t0 = std::chrono::steady_clock::now();
  Answer tested = h->call("kafka_test_connection", test_args);
  auto test_took = std::chrono::steady_clock::now() - t0;
  ASSERT_TRUE(failed_with(tested, "CONNECTION_ERROR"));
  std::string message = tested.value["message"];
  // rfind with a start position of 0 can only match at the first character, so this is a
  // starts-with check.
  EXPECT_EQ(message.rfind(expected, 0), 0u) << message;
  EXPECT_NE(message.find("SASL authentication error"), std::string::npos) << message;
  // The rejected password must not be echoed in the error message.
  EXPECT_EQ(message.find("not-the-password"), std::string::npos) << message;
  // The 8 s bound separates stopping at the first authentication failure from waiting out the
  // metadata time-out.
  EXPECT_LT(test_took, 8s) << "waited for the metadata time-out";
  EXPECT_EQ(logs("test_connection failed").size(), 1u);

  std::string id = save(GetParam().name, s.save);
  t0 = std::chrono::steady_clock::now();
  Answer connected = connect(id, s.password);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 8s) << "waited for the metadata time-out";
  ASSERT_TRUE(failed_with(connected, "CONNECTION_ERROR"));
  EXPECT_EQ(connected.value["message"].get<std::string>().rfind(expected, 0), 0u) << connected.value.dump();
  auto failures = logs("connect failed");
  ASSERT_EQ(failures.size(), 1u);
  // The failure log's details repeat the returned message word for word.
  EXPECT_EQ(failures[0]["details"], connected.value["message"]);
  // A refused connect leaves no admin client registered under the id.
  EXPECT_FALSE(h->env.multiState->get_admin_client(id));
}

INSTANTIATE_TEST_SUITE_P(Refused, BadCredentialsTest, ::testing::ValuesIn(kBadCredentials),
                         [](const auto& info) { return std::string(info.param.name); });

// Reads the producer's own value of a property.
std::string producer_property(const kafka::ClientHandle& producer, const char* name) {
  // rd_kafka_conf reads back the configuration the client was built with. size goes in as the
  // buffer's capacity. Any result other than RD_KAFKA_CONF_OK, such as an unknown property, yields
  // the marker "<unset>".
  char buf[64];
  size_t size = sizeof buf;
  if (rd_kafka_conf_get(rd_kafka_conf(producer->get()), name, buf, &size) != RD_KAFKA_CONF_OK) return "<unset>";
  return buf;
}

// Reconnecting swaps in a new admin client for the same id. Handles taken earlier share ownership
// of the old client, so it keeps working until the last of them is released.
TEST_F(AdminTest, ReconnectReplacesTheEntryAndOldClientsLiveOnWhileHeld) {
  REQUIRE_BROKER(env);
  std::string id = connected(*env);
  auto& manager = *h->env.multiState;
  kafka::ClientHandle first_admin = manager.get_admin_client(id).value();

  // The stored properties are what consumers copy: no producer time-out in them.
  auto config = manager.get_client_config(id);
  ASSERT_TRUE(config);
  EXPECT_FALSE(config->get("message.timeout.ms"));
  EXPECT_EQ(config->get("client.id"), "brevanta-orvane");
  // The producer gets its 5000 ms message time-out even though the stored properties carry none.
  EXPECT_EQ(producer_property(manager.get_producer(id).value(), "message.timeout.ms"), "5000");
  // get_client_config hands out a copy: setting group.id on it leaves the stored properties
  // unchanged, as the next check shows.
  config->set("group.id", "someone-elses");
  EXPECT_FALSE(manager.get_client_config(id)->get("group.id"));

  ok(connect(id));
  kafka::ClientHandle second_admin = manager.get_admin_client(id).value();
  EXPECT_NE(first_admin, second_admin);
  EXPECT_EQ(logs("connect completed").size(), 2u);

  // A failed connect of a connected id leaves the entry as it was.
  Json bad = settings_for(*env, Access::Plaintext).save;
  // authMethod stays "NONE" from the plaintext settings while authConfig says Sasl. The mismatch
  // is refused before any broker contact.
  bad["authConfig"] = Json{{"type", "Sasl"}, {"username", "x"}};
  // Passing the existing id overwrites that id's saved settings under a new name. The live
  // connection stays untouched until the next connect.
  save("renamed", bad, false, id);
  Answer refused = connect(id);
  ASSERT_TRUE(failed_with(refused, "CONNECTION_ERROR"));
  EXPECT_EQ(refused.value["message"],
            "Auth method 'None' requires AuthConfig::None, but a different config was provided");
  // The refused connect kept the entry created by the second connect.
  EXPECT_EQ(manager.get_admin_client(id).value(), second_admin);

  // A client taken before the disconnect still answers afterwards.
  EXPECT_TRUE(h->call("kafka_disconnect", Json{{"clusterId", id}}).ok);
  EXPECT_FALSE(manager.get_admin_client(id));
  // The request runs on its own thread so that a hang shows up as the 15 s wait failing.
  auto controller = std::async(std::launch::async, [&] {
    return run_on(h->runtime, kafka::describe_controller(first_admin));
  });
  ASSERT_EQ(controller.wait_for(15s), std::future_status::ready);
  EXPECT_TRUE(controller.get().has_value());

  // Once both test handles are dropped, the weak pointer expires. This shows that neither the
  // manager nor the disconnect kept another owner of the first client.
  std::weak_ptr<kafka::KafkaClient> watch = first_admin;
  first_admin.reset();
  second_admin.reset();
  EXPECT_TRUE(watch.expired());
}

// A listening socket that never accepts: connections hang before the first answer.
class BlackHole {
 public:
  // A zeroed sockaddr_in means port 0, so the kernel picks a free loopback port, and getsockname
  // reads it back. With a backlog of 64, connections finish their TCP handshake in the kernel
  // queue but, with no accept call, never get a reply.
  BlackHole() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(fd_, 64);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    address_ = "127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
  }
  // Closing the listening socket drops every connection still queued on it.
  ~BlackHole() { ::close(fd_); }
  const std::string& address() const { return address_; }

 private:
  int fd_ = -1;
  std::string address_;
};

// Metadata requests wait on the blocking pool, not on the runtime's workers: with
// more slow requests than workers, other commands still answer at once.
TEST_F(AdminTest, SlowMetadataRequestsDoNotStallOtherCommands) {
  REQUIRE_BROKER(env);
  BlackHole hole;
  std::string id = connected(*env);
  // Settings whose only bootstrap server is the black hole. Any metadata request to it waits until
  // it times out.
  Json silent = Json{{"bootstrapServers", Json::array({hole.address()})},
                     {"authMethod", "NONE"},
                     {"authConfig", Json{{"type", "None"}}}};
  // "moved" is first connected for real, then its saved settings are pointed at the black hole.
  // Its reconnect therefore hangs while the old connection stays registered.
  std::string moved = save("moved", settings_for(*env, Access::Plaintext).save);
  ok(connect(moved));
  save("moved", silent, false, moved);

  std::vector<std::future<Answer>> slow;
  for (int i = 0; i < 4; ++i)
    slow.push_back(std::async(std::launch::async, [&] { return h->call("kafka_test_connection", silent); }));
  slow.push_back(std::async(std::launch::async, [&] { return connect(moved); }));
  // The pause lets the slow requests start and block before the quick commands are sent.
  std::this_thread::sleep_for(300ms);

  for (auto* name : {"kafka_health_check", "kafka_list_topics", "kafka_list_consumer_groups"}) {
    auto quick = std::async(std::launch::async, [&] { return h->call(name, Json{{"clusterId", id}}); });
    // A quick command that needs more than 3 s is taken to be queued behind the slow ones.
    ASSERT_EQ(quick.wait_for(3s), std::future_status::ready) << name << " waited behind the slow requests";
    EXPECT_TRUE(quick.get().ok) << name;
  }
  // The connection being replaced keeps serving until a connect succeeds.
  EXPECT_TRUE(h->call("kafka_health_check", Json{{"clusterId", moved}}).ok);

  for (auto& f : slow) {
    Answer a = f.get();
    // Each slow request ends only when its metadata wait runs out against the silent listener.
    ASSERT_TRUE(failed_with(a, "CONNECTION_ERROR"));
    EXPECT_EQ(a.value["message"].get<std::string>().rfind("Failed to fetch metadata: Meta data fetch error: ", 0), 0u)
        << a.value.dump();
  }
  // After the failed reconnect, the earlier connection of "moved" still serves.
  EXPECT_TRUE(h->call("kafka_health_check", Json{{"clusterId", moved}}).ok);
}

// The single broker's process id, from the broker script's status.
std::optional<int> broker_pid(const BrokerEnv& env) {
  // Output goes through a pipe; stderr is discarded. The first "pid N" in the collected text gives
  // the id. A failed popen or no match gives nullopt.
  std::string cmd = env["ORVANE_BROKER_SCRIPT"] + " status --dir " + env["ORVANE_BROKER_DIR"] + " 2>/dev/null";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return std::nullopt;
  std::string out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  ::pclose(p);
  std::smatch m;
  if (!std::regex_search(out, m, std::regex("pid ([0-9]+)"))) return std::nullopt;
  return std::stoi(m[1]);
}

// Freezes a process for the life of the guard.
struct Frozen {
  int pid;
  // SIGSTOP freezes the process. The destructor's SIGCONT resumes it even when an ASSERT inside
  // the guarded scope returns early from the test.
  explicit Frozen(int p) : pid(p) { ::kill(pid, SIGSTOP); }
  ~Frozen() { ::kill(pid, SIGCONT); }
};

TEST_F(AdminTest, HealthCheckOfAnUnansweringClusterFailsAndTheConnectionStays) {
  REQUIRE_BROKER(env);
  // With one node, freezing that single process leaves no broker able to answer.
  if ((*env)["ORVANE_BROKER_NODES"] != "1") GTEST_SKIP() << "needs the one-node broker";
  auto pid = broker_pid(*env);
  ASSERT_TRUE(pid) << "no broker pid from the broker script";
  std::string id = connected(*env);
  // A first health check shows that the connection works before the broker is frozen.
  ok(h->call("kafka_health_check", Json{{"clusterId", id}}));
  {
    Frozen frozen(*pid);
    Answer a = h->call("kafka_health_check", Json{{"clusterId", id}});
    ASSERT_TRUE(failed_with(a, "CONNECTION_ERROR"));
    EXPECT_EQ(a.value["message"].get<std::string>().rfind("Health check failed: Meta data fetch error: ", 0), 0u)
        << a.value.dump();
  }
  // The failed health check left the admin client registered.
  EXPECT_TRUE(h->env.multiState->get_admin_client(id));
  bool healthy = false;
  // The loop retries for up to 20 s, because the resumed broker may not answer the first requests.
  for (auto deadline = std::chrono::steady_clock::now() + 20s; !healthy && std::chrono::steady_clock::now() < deadline;)
    healthy = h->call("kafka_health_check", Json{{"clusterId", id}}).ok;
  EXPECT_TRUE(healthy);
  // Health check failures are not logged.
  EXPECT_TRUE(logs("health_check failed").empty());
}

}  // namespace
