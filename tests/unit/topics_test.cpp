// Topic rows, the internal-topic rule and configuration entries, from hand-made
// librdkafka answers.
#include <gtest/gtest.h>

#include "consumer_groups/consumer_groups.h"
#include "topics/topics.h"

using namespace orvane;

namespace {

// A name is internal only when it starts with two underscores: "__" alone counts, while a single
// leading underscore or underscores later in the name do not.
TEST(Topics, InternalMeansTwoLeadingUnderscores) {
  for (const char* name : {"__consumer_offsets", "__", "___x"}) EXPECT_TRUE(topics::is_internal_topic(name)) << name;
  for (const char* name : {"_", "_x", "my__topic", "", "x__"}) EXPECT_FALSE(topics::is_internal_topic(name)) << name;
}

TEST(Topics, RowsKeepTheAnswersOrderAndTakeTheFirstPartitionsReplicas) {
  int32_t three[] = {1, 2, 3};
  int32_t two[] = {1, 2};
  // Each initializer follows librdkafka's field order: id, error, leader, replica count, replicas,
  // in-sync count, in-sync replicas.
  rd_kafka_metadata_partition_t parts[] = {
      {0, RD_KAFKA_RESP_ERR_NO_ERROR, 1, 3, three, 2, two},
      {1, RD_KAFKA_RESP_ERR_NO_ERROR, 2, 2, two, 2, two},
  };
  rd_kafka_metadata_topic_t topics_in[] = {
      {const_cast<char*>("zeta"), 2, parts, RD_KAFKA_RESP_ERR_NO_ERROR},
      {const_cast<char*>("__internal"), 0, nullptr, RD_KAFKA_RESP_ERR_NO_ERROR},
      {const_cast<char*>("alpha"), 1, &parts[1], RD_KAFKA_RESP_ERR_LEADER_NOT_AVAILABLE},
  };
  rd_kafka_metadata_broker_t brokers[] = {{2, const_cast<char*>("b2"), 9093}, {1, const_cast<char*>("b1"), 9092}};
  rd_kafka_metadata_t md{2, brokers, 3, topics_in, 1, const_cast<char*>("b1")};

  // Rows follow the metadata's topic order, unsorted; the replication factor comes from the first
  // partition only, so zeta gets 3 although its second partition has 2, a topic with no partitions
  // gets 0, and a topic error still yields a row.
  Json rows = topics::topic_rows(md);
  EXPECT_EQ(rows, Json::parse(R"([
    {"name":"zeta","partitionCount":2,"replicationFactor":3,"isInternal":false},
    {"name":"__internal","partitionCount":0,"replicationFactor":0,"isInternal":true},
    {"name":"alpha","partitionCount":1,"replicationFactor":2,"isInternal":false}])"));
  // The key order of each row object is kept, with name first.
  EXPECT_EQ(rows[0].begin().key(), "name");

  // Controller id 1 marks only the broker with that id, and rack is null in every row.
  Json broker_rows = consumer_groups::broker_rows(md, 1);
  EXPECT_EQ(broker_rows, Json::parse(R"([
    {"id":2,"host":"b2","port":9093,"rack":null,"isController":false},
    {"id":1,"host":"b1","port":9092,"rack":null,"isController":true}])"));
  // A controller that is not among the rows marks none.
  for (const auto& b : consumer_groups::broker_rows(md, 7)) EXPECT_EQ(b["isController"], false);
}

TEST(Topics, ConfigEntriesAreDefaultOnlyWhenTheirSourceIsTheDefault) {
  std::vector<kafka::ConfigItem> items = {
      {"retention.ms", std::string("604800000"), RD_KAFKA_CONFIG_SOURCE_DEFAULT_CONFIG},
      {"retention.ms", std::string("604800000"), RD_KAFKA_CONFIG_SOURCE_STATIC_BROKER_CONFIG},
      {"cleanup.policy", std::string("compact"), RD_KAFKA_CONFIG_SOURCE_DYNAMIC_TOPIC_CONFIG},
      {"sasl.jaas.config", std::nullopt, RD_KAFKA_CONFIG_SOURCE_DYNAMIC_BROKER_CONFIG},
      {"ssl.key.password", std::nullopt, RD_KAFKA_CONFIG_SOURCE_DEFAULT_CONFIG},
  };
  // isDefault is true only for the DEFAULT_CONFIG source, even when another source has the same
  // value, and a missing value is written as an empty string.
  EXPECT_EQ(topics::config_entries(items), Json::parse(R"([
    {"name":"retention.ms","value":"604800000","isDefault":true},
    {"name":"retention.ms","value":"604800000","isDefault":false},
    {"name":"cleanup.policy","value":"compact","isDefault":false},
    {"name":"sasl.jaas.config","value":"","isDefault":false},
    {"name":"ssl.key.password","value":"","isDefault":true}])"));
}

}  // namespace
