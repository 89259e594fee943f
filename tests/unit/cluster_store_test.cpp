/*
 * Tests the file-backed cluster store and the commands built on it, each test with its own
 * configuration folder picked up through XDG_CONFIG_HOME. The settings:: functions read the JSON
 * file, change the list and write it back, and the tests check the bytes on disk after each step:
 * the exact pretty format, damaged input left untouched, unknown keys dropped and no leftover
 * temporary file. Tests driven through the Harness go through the command layer and check its
 * answers and activity logs. The last test runs in a child process because a poisoned settings
 * lock stays poisoned for the whole process.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <unistd.h>

#include "commands/read_only_guard.h"
#include "settings/cluster_store.h"
#include "support.h"

using namespace orvane;
using orvane::testing::Harness;
using orvane::testing::parse;
namespace fs = std::filesystem;

namespace {

// Reads the whole file as raw bytes, so comparisons see exact newlines and encodings.
std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Creates missing parent folders first, so a test can plant a file before the store has ever run.
void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Each test gets its own configuration folder.
class StoreTest : public ::testing::Test {
 protected:
  fs::path dir;
  fs::path file;
  void SetUp() override {
    // The folder name joins the process id and the test name, so separate processes and separate
    // tests never share a store; remove_all clears leftovers from an earlier crashed run.
    dir = fs::temp_directory_path() / ("orvane-store-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    // The store finds its file through this variable, and the third argument 1 overwrites any
    // existing value, so every settings call uses the test folder.
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    // Where the store is expected to write; tests read and plant this file directly.
    file = dir / "brevanta-suite" / "kafka_clusters.json";
  }
  void TearDown() override { fs::remove_all(dir); }

  // Builds a minimal record with one bootstrap server and fixed timestamps, so written output can
  // match fixture files byte for byte.
  KafkaCluster cluster(std::string id, std::string name) {
    KafkaCluster c;
    c.id = std::move(id);
    c.name = std::move(name);
    c.bootstrapServers = {"localhost:9092"};
    c.createdAt = c.updatedAt = "2026-01-01T00:00:00+00:00";
    return c;
  }
};

// Folder of expected files, supplied by the build as a macro.
const std::string kFixtures = ORVANE_TEST_FIXTURES;

}  // namespace

// Listing before any file exists succeeds with an empty list and creates the folder, but writes no
// file.
TEST_F(StoreTest, FirstListCreatesTheFolderButNoFile) {
  auto r = settings::list_clusters();
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->empty());
  EXPECT_TRUE(fs::is_directory(dir / "brevanta-suite"));
  EXPECT_FALSE(fs::exists(file));
}

// Two adds, one with a SASL auth config and one with SSL, must produce the fixture's exact bytes;
// deleting both leaves an empty array with two-space indent and no final newline.
TEST_F(StoreTest, WritesTheExactFormat) {
  auto a = cluster("a", "First");
  a.color = "#ff0000";
  a.authMethod = AuthMethod::SaslScram256;
  a.authConfig = AuthSasl{"alice"};
  ASSERT_TRUE(settings::add_cluster(a));
  auto b = cluster("b", "Second");
  b.authMethod = AuthMethod::Ssl;
  b.authConfig = AuthSsl{std::nullopt, "/c.pem", std::nullopt};
  ASSERT_TRUE(settings::add_cluster(b));
  EXPECT_EQ(read(file), read(kFixtures + "/store/two_clusters.json"));
  ASSERT_TRUE(settings::delete_cluster("a"));
  ASSERT_TRUE(settings::delete_cluster("b"));
  EXPECT_EQ(read(file), "{\n  \"clusters\": []\n}");
}

// A second add with an existing id is accepted, and get_cluster returns the record stored first.
// Updating an unknown id fails with the not-found text and leaves the file unchanged, while
// deleting an unknown id succeeds and also leaves it byte-identical.
TEST_F(StoreTest, DuplicateIdsAndMissingIds) {
  ASSERT_TRUE(settings::add_cluster(cluster("x", "one")));
  ASSERT_TRUE(settings::add_cluster(cluster("x", "two")));
  auto got = settings::get_cluster("x");
  ASSERT_TRUE(got && *got);
  EXPECT_EQ((*got)->name, "one");
  std::string before = read(file);
  auto missing = settings::update_cluster("nope", cluster("nope", "n"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Cluster not found: nope");
  EXPECT_EQ(read(file), before);
  ASSERT_TRUE(settings::delete_cluster("nope"));
  EXPECT_EQ(read(file), before);
  // One delete of the shared id leaves the list empty.
  ASSERT_TRUE(settings::delete_cluster("x"));
  EXPECT_TRUE(settings::list_clusters()->empty());
}

// Each damaged file must make listing fail with the given prefix and detail, and both delete and
// add must refuse rather than replace the file with a fresh store; the file's bytes are compared
// afterward.
TEST_F(StoreTest, DamagedFilesFailAndAreNeverOverwritten) {
  struct Case {
    const char* name;
    std::string text;
    const char* prefix;
    const char* detail;
  } cases[] = {
      {"not json", "{ nope", "Failed to parse settings: ", "line 1"},
      {"empty object", "{}", "Failed to parse settings: ", "missing field `clusters`"},
      {"clusters null", R"({"clusters":null})", "Failed to parse settings: ", "invalid type: null"},
      {"duplicate clusters", R"({"clusters":[],"clusters":[]})", "Failed to parse settings: ", "duplicate field `clusters`"},
      {"byte-order mark", "\xEF\xBB\xBF{\"clusters\":[]}", "Failed to parse settings: ", "byte-order mark"},
      {"not UTF-8", "{\"clusters\":[\"\xFF\"]}", "Failed to read settings: ", "UTF-8"},
      {"bad record", R"({"clusters":[{"id":"a","useTls":null}]})", "Failed to parse settings: ", "expected a boolean"},
  };
  for (auto& c : cases) {
    write(file, c.text);
    auto list = settings::list_clusters();
    ASSERT_FALSE(list) << c.name;
    // rfind from position 0 tests that the error starts with the prefix; invalid UTF-8 is a read
    // error, while bad JSON or bad records are parse errors.
    EXPECT_EQ(list.error().rfind(c.prefix, 0), 0u) << list.error();
    EXPECT_NE(list.error().find(c.detail), std::string::npos) << c.name << ": " << list.error();
    EXPECT_FALSE(settings::delete_cluster("a")) << c.name;
    EXPECT_FALSE(settings::add_cluster(cluster("z", "z"))) << c.name;
    EXPECT_EQ(read(file), c.text) << c.name;
  }
}

// A folder at the file's path makes reading fail, and the store must report that instead of
// treating it as an empty store; a delete must not remove or replace the folder.
TEST_F(StoreTest, UnreadableFileIsAnErrorNotAnEmptyStore) {
  fs::create_directories(file);  // a folder where the file should be
  auto list = settings::list_clusters();
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error().rfind("Failed to read settings: ", 0), 0u) << list.error();
  EXPECT_FALSE(settings::delete_cluster("a"));
  EXPECT_TRUE(fs::is_directory(file));
}

// The fixture's extra keys are accepted on read. Deleting an id that is not present still rewrites
// the file, and the rewritten text has no trace of them, with useTls written out as false.
TEST_F(StoreTest, ExtraKeysAreKeptOutOfTheNextWrite) {
  write(file, read(kFixtures + "/store/extra_keys.json"));
  auto list = settings::list_clusters();
  ASSERT_TRUE(list) << list.error();
  ASSERT_EQ(list->size(), 1u);
  EXPECT_FALSE((*list)[0].useTls);
  ASSERT_TRUE(settings::delete_cluster("none"));
  auto text = read(file);
  EXPECT_EQ(text.find("password"), std::string::npos);
  EXPECT_EQ(text.find("version"), std::string::npos);
  EXPECT_NE(text.find("\"useTls\": false"), std::string::npos);
}

// After one write the folder must hold exactly one entry, so no temporary file from the write is
// left.
TEST_F(StoreTest, NoTemporaryFileIsLeftBehind) {
  ASSERT_TRUE(settings::add_cluster(cluster("a", "a")));
  int files = 0;
  for (auto& e : fs::directory_iterator(dir / "brevanta-suite")) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

// Saving through the command without an id creates one; saving again with that id replaces the
// record at the same list position.
TEST_F(StoreTest, SaveCommandKeepsCreatedAtAndPosition) {
  Harness h;
  // Builds save arguments by inserting an id right after the opening brace and extra fields just
  // before the closing one, so args("x", nullptr) yields {"id":"x","name":"N",...}.
  auto args = [](const char* id, const char* extra) {
    std::string s = std::string(R"({"name":"N","bootstrapServers":["h:1"],"authMethod":"NONE","authConfig":{"type":"None"}})");
    if (id) s.insert(1, std::string(R"("id":")") + id + "\",");
    if (extra) s.insert(s.size() - 1, std::string(",") + extra);
    return parse(s);
  };
  auto first = h.call("kafka_save_cluster", args(nullptr, R"("color":"#123","readOnly":true)"));
  ASSERT_TRUE(first.ok) << to_compact(first.value);
  std::string id = first.value["clusterId"];
  // 36 characters with '4' at index 14 is the layout of a random (version 4) UUID.
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ(id[14], '4');
  ASSERT_TRUE(h.call("kafka_save_cluster", args("second", nullptr)).ok);
  // The outer result must succeed and the inner optional must hold the record, hence value()
  // twice.
  auto before = settings::get_cluster(id).value().value();
  EXPECT_EQ(before.createdAt, before.updatedAt);
  EXPECT_TRUE(before.createdAt.ends_with("+00:00"));

  auto again = h.call("kafka_save_cluster", args(id.c_str(), nullptr));
  ASSERT_TRUE(again.ok);
  EXPECT_EQ(again.value["clusterId"], id);
  auto list = settings::list_clusters().value();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].id, id);
  EXPECT_EQ(list[0].createdAt, before.createdAt);
  // Both timestamps share one fixed format, so string order matches time order.
  EXPECT_GE(list[0].updatedAt, before.updatedAt);
  // The re-save omitted color and readOnly, so the stored record takes the new arguments whole
  // instead of merging with the old record.
  EXPECT_FALSE(list[0].color);
  EXPECT_FALSE(list[0].readOnly);

  // Each save call logs once. The first call's log has a null clusterId and the cluster name as
  // details; durationMs varies, so only the text before it is compared.
  auto logs = h.sink.logs();
  ASSERT_EQ(logs.size(), 3u);
  std::string expected = R"({"level":"info","message":"save_cluster completed","category":"api","clusterId":null,"details":"N","durationMs":)";
  EXPECT_EQ(to_compact(logs[0]).substr(0, expected.size()), expected);
}

// A damaged file turns both list and delete into CONFIG_ERROR failures whose message is logged as
// details, the delete's log names the requested id, and the file keeps its bytes.
TEST_F(StoreTest, CommandsReportFailuresWithTheStoreText) {
  Harness h;
  write(file, "{}");
  auto list = h.call("kafka_list_clusters");
  ASSERT_FALSE(list.ok);
  EXPECT_EQ(list.value["code"], "CONFIG_ERROR");
  auto del = h.call("kafka_delete_cluster", parse(R"({"clusterId":"q"})"));
  EXPECT_EQ(del.value["code"], "CONFIG_ERROR");
  auto logs = h.sink.logs();
  ASSERT_EQ(logs.size(), 2u);
  EXPECT_EQ(logs[0]["level"], "error");
  EXPECT_EQ(logs[0]["message"], "list_clusters failed");
  EXPECT_TRUE(logs[0]["clusterId"].is_null());
  EXPECT_EQ(logs[0]["details"], list.value["message"]);
  EXPECT_EQ(logs[1]["clusterId"], "q");
  EXPECT_EQ(read(file), "{}");
}

// Deleting an unknown id through the command succeeds with success:true, and because no file
// existed before, the write creates one holding an empty list.
TEST_F(StoreTest, DeleteOfUnknownIdSucceedsAndReportsIt) {
  Harness h;
  auto r = h.call("kafka_delete_cluster", parse(R"({"clusterId":"ghost"})"));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(to_compact(r.value), R"({"success":true})");
  auto logs = h.sink.logs();
  ASSERT_EQ(logs.size(), 1u);
  std::string expected =
      R"({"level":"info","message":"delete_cluster completed","category":"api","clusterId":"ghost","details":null,"durationMs":)";
  EXPECT_EQ(to_compact(logs[0]).substr(0, expected.size()), expected);
  EXPECT_EQ(read(file), "{\n  \"clusters\": []\n}");
}

// Eight threads save the same new id at once, and only one record may result, so one save's read,
// change and write must not interleave with another's.
TEST_F(StoreTest, ConcurrentSavesOfOneNewIdStoreOneDefinition) {
  Harness h;
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&] {
      h.call("kafka_save_cluster",
             parse(R"({"id":"same","name":"N","bootstrapServers":[],"authMethod":"NONE","authConfig":{"type":"None"}})"));
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(settings::list_clusters()->size(), 1u);
}

// check_read_only returns an error only when a call must be refused: NotFound for an absent id,
// even before any file exists; ReadOnly for a read-only record; ConfigError for a damaged file;
// and nothing for a writable record.
TEST_F(StoreTest, ReadOnlyGuard) {
  auto ro = cluster("ro", "r");
  ro.readOnly = true;
  EXPECT_EQ(commands::check_read_only("ro")->code(), ErrorCode::NotFound);  // no file yet
  ASSERT_TRUE(settings::add_cluster(ro));
  ASSERT_TRUE(settings::add_cluster(cluster("rw", "w")));
  auto refused = commands::check_read_only("ro");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->code(), ErrorCode::ReadOnly);
  EXPECT_EQ(refused->message(), "Cluster is in read-only mode: ro");
  // Ids are matched case-sensitively.
  EXPECT_EQ(commands::check_read_only("RO")->message(), "Cluster not found: RO");
  EXPECT_FALSE(commands::check_read_only("rw"));
  write(file, "nope");
  EXPECT_EQ(commands::check_read_only("rw")->code(), ErrorCode::ConfigError);
}

// Runs in a child process: a broken lock stays broken for the whole process.
TEST_F(StoreTest, BrokenLockRefusesEveryLaterOperation) {
  // The threadsafe style re-runs the test binary for the death-test body, so the child runs this
  // test from SetUp onward in a fresh process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_TRUE(settings::add_cluster(cluster("a", "a")));
  std::string before = read(file);
  // In the child, a throw inside with_settings_lock poisons the lock: that call fails, later list
  // and delete calls fail with the poisoned prefix, and the file keeps its bytes. The exit code
  // carries the verdict back to the parent.
  EXPECT_EXIT(
      {
        auto r = settings::with_settings_lock([] { throw std::runtime_error("disk on fire"); });
        auto list = settings::list_clusters();
        bool refused = !r && !list && list.error().rfind("Settings lock poisoned: ", 0) == 0 &&
                       !settings::delete_cluster("a") && read(file) == before;
        std::exit(refused ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // The parent never poisoned its own lock, so its store still works.
  EXPECT_TRUE(settings::list_clusters());
}
