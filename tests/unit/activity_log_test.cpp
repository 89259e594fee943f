/*
 * Tests activity reports, timestamp formatting and the kafka_write_file command. Reports go to a
 * RecordingSink and are compared as compact JSON, so both key order and null handling are fixed.
 * Formatting is checked on a fixed instant and on the live clock. File writes go through the
 * Harness dispatcher into a temporary folder per process, covering whole writes and piece-by-piece
 * export, with failures matched by code and message prefix. Both write tests end by confirming
 * that the command emitted no events.
 */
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
  // Durations truncate to whole milliseconds: 12700 µs gives 12, 2 s plus 5 ms gives 2005, and
  // 1999900 ns gives 1, not 2.
  log_api_success(&sink, "list_topics", std::string("c1"), std::string("0 topics"), microseconds(12700));
  log_api_error(&sink, "list_clusters", std::nullopt, "boom", seconds(2) + nanoseconds(5000000));
  log_api_success(&sink, "delete_cluster", std::string("c"), std::nullopt, nanoseconds(1999900));
  auto logs = sink.logs();
  ASSERT_EQ(logs.size(), 3u);
  EXPECT_EQ(to_compact(logs[0]),
            R"({"level":"info","message":"list_topics completed","category":"api","clusterId":"c1","details":"0 topics","durationMs":12})");
  EXPECT_EQ(to_compact(logs[1]),
            R"({"level":"error","message":"list_clusters failed","category":"api","clusterId":null,"details":"boom","durationMs":2005})");
  // A missing details value is written as null, not omitted.
  EXPECT_TRUE(logs[2]["details"].is_null());
  EXPECT_EQ(logs[2]["durationMs"], 1);
}

TEST(ActivityLog, NoWindowMeansTheReportIsDropped) {
  // A null sink and a sink that throws must both be absorbed by the log calls; the test passes as
  // long as nothing escapes.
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
  // Fraction digits come in groups of three: none for zero, 3 for 120 ms (keeping the trailing
  // zero in ".120"), 6 for 123456 µs, and 9 for 1 ns.
  for (auto& c : cases)
    EXPECT_EQ(format_rfc3339_utc(time_point_cast<system_clock::duration>(base + c.frac)), c.text);
  // The live clock may land on any precision, so the pattern allows no fraction or 3, 6 or 9
  // digits.
  EXPECT_TRUE(std::regex_match(now_rfc3339(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00)")));
}

TEST(WriteFile, CreatesFoldersOverwritesAndFails) {
  namespace fs = std::filesystem;
  Harness h;
  // The process id keeps parallel runs apart, and remove_all clears anything left over from an
  // earlier run.
  fs::path dir = fs::temp_directory_path() / ("orvane-write-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  auto path = dir / "a" / "b" / "out.jsonl";
  // Neither folder a nor folder b exists yet, so the command must create both.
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
  // Empty content leaves a zero-byte file, showing that a write replaces the old content rather
  // than appending to it.
  ASSERT_TRUE(h.call("kafka_write_file", Json{{"path", path.string()}, {"content", ""}}).ok);
  EXPECT_EQ(fs::file_size(path), 0u);
  auto folder = h.call("kafka_write_file", Json{{"path", dir.string()}, {"content", "x"}});
  ASSERT_FALSE(folder.ok);
  EXPECT_EQ(folder.value["code"], "INTERNAL_ERROR");
  // rfind with position 0 checks only that the message starts with the prefix, leaving the
  // system's error text free.
  EXPECT_EQ(folder.value["message"].get<std::string>().rfind("Failed to write file: ", 0), 0u);
  // The parent here is a regular file, so folder creation fails and the message carries its own
  // prefix.
  auto under_file = h.call("kafka_write_file", Json{{"path", (path / "x.txt").string()}, {"content", "x"}});
  ASSERT_FALSE(under_file.ok);
  EXPECT_EQ(under_file.value["message"].get<std::string>().rfind("Failed to create directory: ", 0), 0u);
  EXPECT_TRUE(h.sink.events().empty());
  fs::remove_all(dir);
}

TEST(WriteFile, PiecesReachTheTargetOnlyWhenComplete) {
  namespace fs = std::filesystem;
  Harness h;
  fs::path dir = fs::temp_directory_path() / ("orvane-pieces-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  auto path = dir / "new" / "out.sql";
  // Only used to check that no leftover file with this name remains beside the target after the
  // last piece.
  auto part = dir / "new" / "out.sql.part";
  auto read = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  };
  auto piece = [&](const fs::path& p, std::string content, const char* step) {
    return h.call("kafka_write_file", Json{{"path", p.string()}, {"content", std::move(content)}, {"piece", step}});
  };

  // The old file stays whole until the last piece replaces it.
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "old";
  ASSERT_TRUE(piece(path, "a\n", "first").ok);
  ASSERT_TRUE(piece(path, "ü\n", "next").ok);
  // Until the last piece arrives, the target keeps its old content.
  EXPECT_EQ(read(path), "old");
  auto done = piece(path, "c\n", "last");
  ASSERT_TRUE(done.ok) << to_compact(done.value);
  EXPECT_TRUE(done.value.is_null());
  // The last piece is appended, and the target then holds all three pieces in order.
  EXPECT_EQ(read(path), "a\n\xC3\xBC\nc\n");
  EXPECT_FALSE(fs::exists(part));

  // Folders are created by the first piece; a discarded export leaves nothing,
  // and a later piece cannot start a file without its beginning.
  auto deep = dir / "x" / "y" / "z.csv";
  ASSERT_TRUE(piece(deep, "h\n", "first").ok);
  // Discarding drops what the first piece wrote, but the folders it created stay, empty.
  ASSERT_TRUE(piece(deep, "", "discard").ok);
  EXPECT_TRUE(fs::is_empty(deep.parent_path()));
  // Without a first piece there is nothing to extend, so both steps fail with the system's text
  // and create no file.
  for (const char* step : {"next", "last"}) {
    auto late = piece(deep, "r\n", step);
    ASSERT_FALSE(late.ok);
    EXPECT_EQ(late.value["message"], "Failed to write file: No such file or directory");
    EXPECT_FALSE(fs::exists(deep));
  }
  // A discard with nothing to drop is fine.
  EXPECT_TRUE(piece(deep, "", "discard").ok);

  // Moving into a folder's place fails and drops the pieces.
  ASSERT_TRUE(piece(dir / "x", "h\n", "first").ok);
  // dir/x is now a folder created for the deep path, so the final move onto it fails.
  auto onto_folder = piece(dir / "x", "r\n", "last");
  ASSERT_FALSE(onto_folder.ok);
  EXPECT_EQ(onto_folder.value["code"], "INTERNAL_ERROR");
  EXPECT_EQ(onto_folder.value["message"].get<std::string>().rfind("Failed to write file: ", 0), 0u);
  EXPECT_FALSE(fs::exists(dir / "x.part"));

  auto under_file = piece(path / "x.txt", "x", "first");
  ASSERT_FALSE(under_file.ok);
  EXPECT_EQ(under_file.value["message"].get<std::string>().rfind("Failed to create directory: ", 0), 0u);

  // A bad piece value is refused by argument parsing; an unknown name and a wrong type give
  // different messages.
  struct Bad {
    Json piece;
    const char* error;
  } bad[] = {
      {"middle", "invalid args `piece` for command `kafka_write_file`: unknown variant `middle`, expected one of `first`, `next`, `last`, `discard`"},
      {1, "invalid args `piece` for command `kafka_write_file`: invalid type: integer `1`, expected enum WritePiece"},
  };
  for (auto& b : bad) {
    auto r = h.call("kafka_write_file", Json{{"path", path.string()}, {"content", "x"}, {"piece", b.piece}});
    ASSERT_FALSE(r.ok);
    // These refusals answer with a bare string, not the code-and-message object.
    EXPECT_EQ(r.value, b.error);
  }
  // The refused calls left the earlier target untouched.
  EXPECT_EQ(read(path), "a\n\xC3\xBC\nc\n");
  EXPECT_TRUE(h.sink.events().empty());
  fs::remove_all(dir);
}
