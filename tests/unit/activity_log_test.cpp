#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <date/date.h>
#include <unistd.h>

#include "core/activity_log.h"
#include "core/time_util.h"
#include "support.h"

using namespace orvane;
using namespace std::chrono;
using orvane::testing::Harness;
using orvane::testing::RecordingSink;

TEST(ActivityLog, ReportsCarryAllSixKeysInOrder) {
  RecordingSink sink;
  log_api_success(&sink, "list_topics", std::string("c1"), std::string("0 topics"), microseconds(12700));
  log_api_error(&sink, "list_clusters", std::nullopt, "boom", seconds(2) + nanoseconds(5000000));
  log_api_success(&sink, "delete_cluster", std::string("c"), std::nullopt, nanoseconds(1999900));
  auto logs = sink.logs();
  ASSERT_EQ(logs.size(), 3u);
  EXPECT_EQ(to_compact(logs[0]),
            R"({"level":"info","message":"list_topics completed","category":"api","clusterId":"c1","details":"0 topics","durationMs":12})");
  EXPECT_EQ(to_compact(logs[1]),
            R"({"level":"error","message":"list_clusters failed","category":"api","clusterId":null,"details":"boom","durationMs":2005})");
  EXPECT_TRUE(logs[2]["details"].is_null());
  EXPECT_EQ(logs[2]["durationMs"], 1);
}

TEST(ActivityLog, NoWindowMeansTheReportIsDropped) {
  log_api_success(nullptr, "x", std::nullopt, std::nullopt, nanoseconds(0));
  struct Throwing : EventSink {
    void emit(std::string_view, const Json&) override { throw std::runtime_error("gone"); }
  } sink;
  log_api_error(&sink, "x", std::nullopt, "e", nanoseconds(0));  // must not throw
}

TEST(TimeFormat, FractionDigitsAsTheTimeNeeds) {
  auto base = date::sys_days{date::year{2026} / 3 / 4} + hours(5) + minutes(6) + seconds(7);
  struct Case {
    nanoseconds frac;
    const char* text;
  } cases[] = {
      {nanoseconds(0), "2026-03-04T05:06:07+00:00"},
      {milliseconds(120), "2026-03-04T05:06:07.120+00:00"},
      {microseconds(123456), "2026-03-04T05:06:07.123456+00:00"},
      {nanoseconds(1), "2026-03-04T05:06:07.000000001+00:00"},
  };
  for (auto& c : cases)
    EXPECT_EQ(format_rfc3339_utc(time_point_cast<system_clock::duration>(base + c.frac)), c.text);
  EXPECT_TRUE(std::regex_match(now_rfc3339(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00)")));
}

TEST(WriteFile, CreatesFoldersOverwritesAndFails) {
  namespace fs = std::filesystem;
  Harness h;
  fs::path dir = fs::temp_directory_path() / ("orvane-write-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  auto path = dir / "a" / "b" / "out.jsonl";
  auto r = h.call("kafka_write_file", Json{{"path", path.string()}, {"content", "{\"k\":\"ü\"}\n"}});
  ASSERT_TRUE(r.ok) << to_compact(r.value);
  EXPECT_TRUE(r.value.is_null());
  auto read = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  };
  EXPECT_EQ(read(path), "{\"k\":\"\xC3\xBC\"}\n");
  ASSERT_TRUE(h.call("kafka_write_file", Json{{"path", path.string()}, {"content", ""}}).ok);
  EXPECT_EQ(fs::file_size(path), 0u);
  auto folder = h.call("kafka_write_file", Json{{"path", dir.string()}, {"content", "x"}});
  ASSERT_FALSE(folder.ok);
  EXPECT_EQ(folder.value["code"], "INTERNAL_ERROR");
  EXPECT_EQ(folder.value["message"].get<std::string>().rfind("Failed to write file: ", 0), 0u);
  auto under_file = h.call("kafka_write_file", Json{{"path", (path / "x.txt").string()}, {"content", "x"}});
  ASSERT_FALSE(under_file.ok);
  EXPECT_EQ(under_file.value["message"].get<std::string>().rfind("Failed to create directory: ", 0), 0u);
  EXPECT_TRUE(h.sink.events().empty());
  fs::remove_all(dir);
}
