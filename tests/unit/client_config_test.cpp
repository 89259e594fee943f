// Client properties from a cluster's settings, the client error text, and the
// refusal of a property librdkafka does not take.
#include <gtest/gtest.h>

#include <set>

#include "kafka/client.h"
#include "kafka/client_config.h"
#include "kafka/client_error.h"

using namespace orvane;
using namespace orvane::kafka;

namespace {

using Props = std::vector<ClientConfig::Property>;

// These three properties follow every built configuration, in this order.
const Props kFixed = {{"client.id", "brevanta-orvane"}, {"socket.timeout.ms", "10000"}, {"request.timeout.ms", "10000"}};

// Taking the list by value gives each case its own copy with the fixed tail appended.
Props with_fixed(Props p) {
  p.insert(p.end(), kFixed.begin(), kFixed.end());
  return p;
}

struct BuildCase {
  const char* name;
  std::vector<std::string> servers;
  AuthMethod method;
  AuthConfig config;
  std::optional<std::string> password;
  std::optional<std::string> key_password;
  bool tls;
  Props expected;  // every property in order
};

// The cases show the rules: None ignores the TLS flag and both passwords. SASL sets a password
// only when one is given, and an empty string still counts. TLS turns SASL_PLAINTEXT into
// SASL_SSL. SSL always uses the SSL protocol and emits each path that is present. The key password
// is set even without a key path.
TEST(BuildClientConfig, SetsThePropertiesOfEachMethodInOrder) {
  const BuildCase cases[] = {
      {"none with TLS flag", {"a:9092", "b:9092"}, AuthMethod::None, AuthNone{}, "ignored", "ignored", true,
       with_fixed({{"bootstrap.servers", "a:9092,b:9092"}, {"security.protocol", "PLAINTEXT"}})},
      {"no servers", {}, AuthMethod::None, AuthNone{}, std::nullopt, std::nullopt, false,
       with_fixed({{"bootstrap.servers", ""}, {"security.protocol", "PLAINTEXT"}})},
      {"plain without password", {"k:1"}, AuthMethod::SaslPlain, AuthSasl{"u"}, std::nullopt, "ignored", false,
       with_fixed({{"bootstrap.servers", "k:1"},
                   {"security.protocol", "SASL_PLAINTEXT"},
                   {"sasl.mechanism", "PLAIN"},
                   {"sasl.username", "u"}})},
      {"scram 256 over TLS, empty password", {"k:1"}, AuthMethod::SaslScram256, AuthSasl{""}, "", std::nullopt, true,
       with_fixed({{"bootstrap.servers", "k:1"},
                   {"security.protocol", "SASL_SSL"},
                   {"sasl.mechanism", "SCRAM-SHA-256"},
                   {"sasl.username", ""},
                   {"sasl.password", ""}})},
      {"scram 512", {"k:1"}, AuthMethod::SaslScram512, AuthSasl{"u"}, "p", std::nullopt, false,
       with_fixed({{"bootstrap.servers", "k:1"},
                   {"security.protocol", "SASL_PLAINTEXT"},
                   {"sasl.mechanism", "SCRAM-SHA-512"},
                   {"sasl.username", "u"},
                   {"sasl.password", "p"}})},
      {"ssl with every path", {"k:1"}, AuthMethod::Ssl, AuthSsl{"ca", "cert", "key"}, "ignored", "kp", false,
       with_fixed({{"bootstrap.servers", "k:1"},
                   {"security.protocol", "SSL"},
                   {"ssl.ca.location", "ca"},
                   {"ssl.certificate.location", "cert"},
                   {"ssl.key.location", "key"},
                   {"ssl.key.password", "kp"}})},
      {"ssl with key path only", {"k:1"}, AuthMethod::Ssl, AuthSsl{std::nullopt, std::nullopt, "key"}, std::nullopt,
       "kp", true,
       with_fixed({{"bootstrap.servers", "k:1"},
                   {"security.protocol", "SSL"},
                   {"ssl.key.location", "key"},
                   {"ssl.key.password", "kp"}})},
      {"ssl key password without key path", {"k:1"}, AuthMethod::Ssl, AuthSsl{}, std::nullopt, "kp", false,
       with_fixed({{"bootstrap.servers", "k:1"}, {"security.protocol", "SSL"}, {"ssl.key.password", "kp"}})},
  };
  for (const auto& c : cases) {
    auto r = build_client_config(c.servers, c.method, c.config, c.password, c.key_password, c.tls);
    ASSERT_TRUE(r) << c.name << ": " << r.error();
    EXPECT_EQ(r->properties(), c.expected) << c.name;
  }
}

// A method paired with another kind of config is refused with a text naming the method; note that
// Ssl is spelled 'SSL' in it.
TEST(BuildClientConfig, RefusesAConfigurationOfTheWrongKind) {
  struct Case {
    AuthMethod method;
    AuthConfig config;
    const char* text;
  } cases[] = {
      {AuthMethod::None, AuthSasl{"u"}, "Auth method 'None' requires AuthConfig::None, but a different config was provided"},
      {AuthMethod::SaslPlain, AuthNone{},
       "Auth method 'SaslPlain' requires AuthConfig::Sasl with username, but a different config was provided"},
      {AuthMethod::SaslScram256, AuthSsl{},
       "Auth method 'SaslScram256' requires AuthConfig::Sasl with username, but a different config was provided"},
      {AuthMethod::SaslScram512, AuthSsl{},
       "Auth method 'SaslScram512' requires AuthConfig::Sasl with username, but a different config was provided"},
      {AuthMethod::Ssl, AuthNone{},
       "Auth method 'SSL' requires AuthConfig::Ssl with certificate paths, but a different config was provided"},
  };
  for (const auto& c : cases) {
    auto r = build_client_config({"k:1"}, c.method, c.config, "p", "kp", false);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error(), c.text);
  }
}

// Setting an existing name replaces its value and keeps its position; get of an absent name gives
// an empty result.
TEST(ClientConfig, SettingANameAgainReplacesItsValueInPlace) {
  ClientConfig c;
  c.set("a", "1");
  c.set("b", "2");
  c.set("a", "3");
  EXPECT_EQ(c.properties(), (Props{{"a", "3"}, {"b", "2"}}));
  EXPECT_EQ(c.get("a"), "3");
  EXPECT_FALSE(c.get("c"));
}

// The error names the property but never repeats its value, so a secret placed in a bad value
// stays out of the message.
TEST(CreateClient, NamesARefusedPropertyButNeverItsValue) {
  ClientConfig c;
  c.set("bootstrap.servers", "127.0.0.1:1");
  c.set("socket.timeout.ms", "secret-looking-value");
  auto r = create_client(ClientRole::Consumer, c);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Client creation error: Invalid value for configuration property \"socket.timeout.ms\"");

  ClientConfig unknown;
  unknown.set("no.such.property", "secret-looking-value");
  auto u = create_client(ClientRole::Producer, unknown);
  ASSERT_FALSE(u);
  EXPECT_EQ(u.error(), "Client creation error: Unknown configuration property \"no.such.property\"");
}

// librdkafka refuses the missing CA file at creation; the rest of its wording comes from the
// library, so only the prefix and the property name are checked.
TEST(CreateClient, ReportsLibrdkafkasCreationError) {
  ClientConfig c;
  c.set("security.protocol", "SSL");
  c.set("ssl.ca.location", "/no/such/ca.pem");
  auto r = create_client(ClientRole::Admin, c);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().rfind("Client creation error: ", 0), 0u) << r.error();
  EXPECT_NE(r.error().find("ssl.ca.location"), std::string::npos) << r.error();
}

TEST(ClientError, EveryLibrdkafkaCodeHasItsOwnName) {
  const rd_kafka_err_desc* descs = nullptr;
  size_t count = 0;
  // rd_kafka_get_err_descs exposes librdkafka's own table of codes; entries without a name are
  // gaps and are skipped.
  rd_kafka_get_err_descs(&descs, &count);
  // A code missing from the table would read "Unknown", the name of
  // RD_KAFKA_RESP_ERR_UNKNOWN, and show up as a repeat.
  std::set<std::string_view> seen;
  size_t codes = 0;
  for (size_t i = 0; i < count; ++i) {
    if (!descs[i].name) continue;
    ++codes;
    std::string_view name = error_name(descs[i].code);
    EXPECT_FALSE(name.empty()) << descs[i].name;
    EXPECT_TRUE(seen.insert(name).second) << name << " is used twice (" << descs[i].name << ")";
  }
  // This guards against a nearly empty table, which would make the uniqueness check prove nothing.
  EXPECT_GT(codes, 150u);
}

TEST(ClientError, CodeTextsAndPrefixes) {
  // The text is the code's name followed by librdkafka's description in parentheses; local codes
  // read "Local:" and broker codes read "Broker:".
  EXPECT_EQ(code_text(RD_KAFKA_RESP_ERR__TIMED_OUT), "OperationTimedOut (Local: Timed out)");
  EXPECT_EQ(code_text(RD_KAFKA_RESP_ERR_TOPIC_ALREADY_EXISTS), "TopicAlreadyExists (Broker: Topic already exists)");
  EXPECT_EQ(code_text(RD_KAFKA_RESP_ERR_UNKNOWN_TOPIC_OR_PART),
            "UnknownTopicOrPartition (Broker: Unknown topic or partition)");
  EXPECT_EQ(code_text(RD_KAFKA_RESP_ERR_UNKNOWN), "Unknown (Unknown broker error)");
  // Codes outside the table, positive or negative, fall back to Unknown with a generic
  // description.
  EXPECT_EQ(code_text(static_cast<rd_kafka_resp_err_t>(4242)), "Unknown (Unknown error)");
  EXPECT_EQ(code_text(static_cast<rd_kafka_resp_err_t>(-120)), "Unknown (Unknown error)");
  EXPECT_EQ(client_error(prefix::kMetadata, RD_KAFKA_RESP_ERR__TRANSPORT),
            "Meta data fetch error: Transport (Local: Broker transport failure)");
  EXPECT_EQ(client_error(prefix::kAdminCreation, "bad spec"), "Admin operation creation error: bad spec");
  // Subscription errors carry only the description, without the code's name.
  EXPECT_EQ(subscription_error(RD_KAFKA_RESP_ERR__INVALID_ARG),
            "Subscription error: Local: Invalid argument or configuration");
}

}  // namespace
