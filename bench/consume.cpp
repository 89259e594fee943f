// Consuming throughput: the backend from kafka_start_consuming at the beginning
// until every message of a preloaded topic went out in batch events (through
// the real dispatcher and event path, without a window), against kcat reading
// the same topic into /dev/null. Two runs: 200,000 JSON messages of about
// 1 KB with headers, and 1,000,000 messages of about 100 bytes.
//
// Usage: build/bench_consume (from the repository root). Uses the broker named
// by ORVANE_BROKER_ENV, or starts its own with scripts/kafka/broker.sh in a
// private folder and stops it at the end. Prints name=value lines.
#include <librdkafka/rdkafka.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "app/dispatcher.h"
#include "kafka/connection_manager.h"

using namespace orvane;
namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

namespace {

// Parses name=value lines into a map. Blank lines, lines starting with '#' and lines without '='
// are skipped, and the value is everything after the first '=' (so "A=b=c" gives A → "b=c"). A
// repeated name keeps its last value, and a missing file gives an empty map.
std::map<std::string, std::string> read_env_file(const std::string& path) {
  std::map<std::string, std::string> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    auto eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
    out[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return out;
}

// Runs the command through the shell and returns everything it wrote to standard output, with
// trailing newlines and carriage returns stripped; if popen fails the result is empty. main treats
// the broker script's output as the path of the env file.
std::string run_capture(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// Prefers the script relative to the working directory; otherwise it uses the executable's
// grandparent folder, so build/bench_consume finds scripts/kafka/broker.sh at the repository root
// even when started from elsewhere.
fs::path broker_script() {
  if (fs::exists("scripts/kafka/broker.sh")) return fs::absolute("scripts/kafka/broker.sh");
  return fs::canonical("/proc/self/exe").parent_path().parent_path() / "scripts/kafka/broker.sh";
}

// Counts the messages of batch events without looking at anything else.
class CountingSink : public EventSink {
 public:
  // messages sums the batchSize of every batch event; other counts every other event, including
  // all JSON emits. Both are atomics so the main thread can read them while events arrive.
  std::atomic<uint64_t> messages{0};
  std::atomic<uint64_t> other{0};

  void emit(std::string_view, const Json&) override { other++; }
  void emit_raw(std::string_view event, std::string text) override {
    if (event != "kafka-messages-batch") {
      other++;
      return;
    }
    // Reads the digits after the last occurrence of the 12-character key "batchSize":, and
    // strtoull stops at the first non-digit, so ...,"batchSize":500} adds 500. A text without the
    // key adds nothing.
    auto at = text.rfind("\"batchSize\":");
    if (at != std::string::npos) messages += std::strtoull(text.c_str() + at + 12, nullptr, 10);
  }
};

// Turns the dispatcher's callback into a blocking call. The promise is shared so the reply lambda
// keeps it alive even if this function has already returned after the 60-second timeout. A name
// the dispatcher does not know never calls reply, so it also ends as "timed out".
Answer call(const CommandEnv& env, std::string_view name, Json args) {
  auto promise = std::make_shared<std::promise<Answer>>();
  auto future = promise->get_future();
  dispatch_command(env, name, std::move(args), [promise](Answer a) { promise->set_value(std::move(a)); });
  if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready) return Answer{false, Json("timed out")};
  return future.get();
}

// Appends item objects until the text reaches at least 950 characters, then closes the array. Each
// message therefore lands a little above that, near 1 KB.
std::string json_value(int i) {
  std::string v = "{\"id\":" + std::to_string(i) +
                  ",\"type\":\"order.created\",\"customer\":{\"name\":\"Jane Doe\",\"email\":\"jane.doe@example.com\","
                  "\"address\":\"12 Main Street, Springfield\"},\"items\":[";
  for (int k = 0; v.size() < 950; ++k) {
    if (k) v += ",";
    v += "{\"sku\":\"SKU-" + std::to_string(1000 + k) + "\",\"qty\":" + std::to_string(k % 5 + 1) +
         ",\"price\":" + std::to_string(9 + k) + ".99}";
  }
  return v + "],\"note\":\"fragile\"}";
}

// Fixed-shape JSON of about 100 bytes in which only the id differs.
std::string small_value(int i) {
  return "{\"id\":" + std::to_string(i) + ",\"kind\":\"ping\",\"ok\":true,\"seq\":123456,\"src\":\"sensor-7\",\"v\":3.25}";
}

// Creates a topic with one partition and replication factor 1, produces count messages and flushes
// them. Returns false if the client cannot be made, the creation result reports an error or does
// not arrive within 30 s, a produce fails, or the flush does not finish within 120 s.
bool preload(const std::string& bootstrap, const std::string& topic, int count, bool large) {
  char err[512];
  rd_kafka_conf_t* conf = rd_kafka_conf_new();
  rd_kafka_conf_set(conf, "bootstrap.servers", bootstrap.c_str(), err, sizeof err);
  // A 50 ms linger with a 1,000,000-byte batch size lets the producer send large batches, so the
  // preload is quick.
  rd_kafka_conf_set(conf, "linger.ms", "50", err, sizeof err);
  rd_kafka_conf_set(conf, "batch.size", "1000000", err, sizeof err);
  // The empty log callback keeps librdkafka's log lines out of the benchmark output.
  rd_kafka_conf_set_log_cb(conf, [](const rd_kafka_t*, int, const char*, const char*) {});
  rd_kafka_t* rk = rd_kafka_new(RD_KAFKA_PRODUCER, conf, err, sizeof err);
  if (!rk) return false;
  rd_kafka_NewTopic_t* nt = rd_kafka_NewTopic_new(topic.c_str(), 1, 1, err, sizeof err);
  rd_kafka_queue_t* q = rd_kafka_queue_new(rk);
  rd_kafka_CreateTopics(rk, &nt, 1, nullptr, q);
  rd_kafka_event_t* ev = rd_kafka_queue_poll(q, 30000);
  bool created = ev && !rd_kafka_event_error(ev);
  if (ev) rd_kafka_event_destroy(ev);
  rd_kafka_queue_destroy(q);
  rd_kafka_NewTopic_destroy(nt);
  if (!created) {
    rd_kafka_destroy(rk);
    return false;
  }
  std::string key = "order-key";
  for (int i = 0; i < count; ++i) {
    std::string v = large ? json_value(i) : small_value(i);
    // Each large message gets a distinct trace-id header by prefixing 1000000+i; message 5, for
    // example, gets a value starting "1000005-".
    std::string trace = std::to_string(1000000 + i) + "-4bf92f3577b34da6a3ce929d0e0e4736";
    rd_kafka_resp_err_t e;
    do {
      if (large)
        e = rd_kafka_producev(rk, RD_KAFKA_V_TOPIC(topic.c_str()), RD_KAFKA_V_KEY(key.data(), key.size()),
                              RD_KAFKA_V_VALUE(v.data(), v.size()), RD_KAFKA_V_MSGFLAGS(RD_KAFKA_MSG_F_COPY),
                              RD_KAFKA_V_HEADER("content-type", "application/json", -1),
                              RD_KAFKA_V_HEADER("trace-id", trace.c_str(), -1), RD_KAFKA_V_END);
      else
        e = rd_kafka_producev(rk, RD_KAFKA_V_TOPIC(topic.c_str()), RD_KAFKA_V_VALUE(v.data(), v.size()),
                              RD_KAFKA_V_MSGFLAGS(RD_KAFKA_MSG_F_COPY), RD_KAFKA_V_END);
      // When the local queue is full, polls for 10 ms so delivery reports can drain, then retries
      // the same message; any other error stops the preload.
      if (e == RD_KAFKA_RESP_ERR__QUEUE_FULL) rd_kafka_poll(rk, 10);
    } while (e == RD_KAFKA_RESP_ERR__QUEUE_FULL);
    if (e) {
      rd_kafka_destroy(rk);
      return false;
    }
  }
  // Waits up to 120 s for every queued message to be delivered before the producer is destroyed.
  bool flushed = rd_kafka_flush(rk, 120000) == RD_KAFKA_RESP_ERR_NO_ERROR;
  rd_kafka_destroy(rk);
  return flushed;
}

// Best-effort deletion: waits up to 30 s for the admin result but ignores whatever error it
// carries.
void delete_topic(const std::string& bootstrap, const std::string& topic) {
  char err[512];
  rd_kafka_conf_t* conf = rd_kafka_conf_new();
  rd_kafka_conf_set(conf, "bootstrap.servers", bootstrap.c_str(), err, sizeof err);
  rd_kafka_conf_set_log_cb(conf, [](const rd_kafka_t*, int, const char*, const char*) {});
  rd_kafka_t* rk = rd_kafka_new(RD_KAFKA_PRODUCER, conf, err, sizeof err);
  if (!rk) return;
  rd_kafka_DeleteTopic_t* dt = rd_kafka_DeleteTopic_new(topic.c_str());
  rd_kafka_queue_t* q = rd_kafka_queue_new(rk);
  rd_kafka_DeleteTopics(rk, &dt, 1, nullptr, q);
  if (rd_kafka_event_t* ev = rd_kafka_queue_poll(q, 30000)) rd_kafka_event_destroy(ev);
  rd_kafka_queue_destroy(q);
  rd_kafka_DeleteTopic_destroy(dt);
  rd_kafka_destroy(rk);
}

// Peak resident memory since the last reset, in MiB.
double peak_rss_mb() {
  // Reads VmHWM, which is given in kB, so "VmHWM:   204800 kB" gives 200.0. If that line is absent
  // it falls back to getrusage's ru_maxrss, which on Linux is also in kB but covers the whole
  // process lifetime.
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024.0;
}

// On Linux, writing 5 to clear_refs resets the peak that VmHWM reports; if the write fails, the
// peak stays the lifetime peak.
void reset_peak_rss() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Seconds from the start command until every message went out in a batch.
std::optional<double> time_backend(const CommandEnv& env, CountingSink& sink, const std::string& cluster,
                                   const std::string& topic, uint64_t count) {
  // Resets the counter so each run counts only its own batches. The clock starts before the start
  // command, so consumer setup counts towards the time.
  sink.messages = 0;
  auto t0 = SteadyClock::now();
  Answer a = call(env, "kafka_start_consuming",
                  Json{{"clusterId", cluster},
                       {"topicName", topic},
                       {"startFrom", {{"type", "beginning"}}},
                       {"bufferLimit", uint64_t(1) << 63}});
  if (!a.ok) {
    std::cerr << "start failed: " << a.value.dump() << "\n";
    return std::nullopt;
  }
  // Polls every 200 µs until the count is reached or 5 minutes have passed since the start.
  auto deadline = t0 + std::chrono::minutes(5);
  while (sink.messages.load() < count && SteadyClock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  double seconds = std::chrono::duration<double>(SteadyClock::now() - t0).count();
  // Stops the consumer in every case, using the consumerId from the start answer; the stop is not
  // timed because seconds was taken before it.
  call(env, "kafka_stop_consuming", Json{{"clusterId", cluster}, {"consumerId", a.value["consumerId"]}});
  // A run that missed the deadline gives no time, even though it took one.
  if (sink.messages.load() < count) {
    std::cerr << "only " << sink.messages.load() << " of " << count << " messages arrived\n";
    return std::nullopt;
  }
  return seconds;
}

// Times kcat reading the topic from the beginning and exiting at its end (-e), with standard
// output sent to /dev/null. A nonzero exit, including 127 from a failed exec, gives no time, and
// the fork and wait fall inside the measured span.
std::optional<double> time_kcat(const std::string& bootstrap, const std::string& topic) {
  auto t0 = SteadyClock::now();
  pid_t pid = fork();
  if (pid == 0) {
    int null = ::open("/dev/null", 1);
    dup2(null, 1);
    execlp("kcat", "kcat", "-C", "-b", bootstrap.c_str(), "-t", topic.c_str(), "-e", "-o", "beginning", "-q",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return std::chrono::duration<double>(SteadyClock::now() - t0).count();
}

}  // namespace

// Preloads in a child process so that the producer's memory does not count
// towards the consumer's peak.
bool preload_in_child(const std::string& bootstrap, const std::string& topic, int count, bool large) {
  // Re-executes this binary with --preload so main's first branch runs preload in a fresh process.
  // Exit status 0 means success, and the producer's memory goes away with the child.
  std::string self = fs::canonical("/proc/self/exe").string();
  std::string n = std::to_string(count);
  pid_t pid = fork();
  if (pid == 0) {
    execl(self.c_str(), self.c_str(), "--preload", bootstrap.c_str(), topic.c_str(), n.c_str(), large ? "json" : "small",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int main(int argc, char** argv) {
  // Child mode for preload_in_child: argv carries the bootstrap address, topic, count and "json"
  // or "small".
  if (argc == 6 && std::string(argv[1]) == "--preload")
    return preload(argv[2], argv[3], std::atoi(argv[4]), std::string(argv[5]) == "json") ? 0 : 1;

  std::string env_path;
  fs::path own_dir;
  // A set, non-empty ORVANE_BROKER_ENV names the env file. Otherwise a broker is started in a
  // folder named after this process id, and the script's output is taken as the env file path.
  if (const char* e = std::getenv("ORVANE_BROKER_ENV"); e && *e) {
    env_path = e;
  } else {
    own_dir = fs::temp_directory_path() / ("orvane-bench-broker-" + std::to_string(getpid()));
    std::cerr << "starting a broker in " << own_dir << "\n";
    env_path = run_capture(broker_script().string() + " start --dir " + own_dir.string());
  }
  // Stops and removes only a broker this run started; own_dir stays empty when the env variable
  // supplied one.
  auto stop_own = [&] {
    if (own_dir.empty()) return;
    std::system((broker_script().string() + " stop --dir " + own_dir.string() + " >/dev/null 2>&1").c_str());
    fs::remove_all(own_dir);
  };
  auto broker = read_env_file(env_path);
  std::string bootstrap = broker["ORVANE_BROKER_PLAINTEXT"];
  // An empty plaintext bootstrap address means the env file was missing or lacked that entry.
  if (bootstrap.empty()) {
    std::cerr << "no broker: " << env_path << "\n";
    stop_own();
    return 1;
  }

  // Points XDG_CONFIG_HOME at a per-process temporary folder for the configuration written during
  // the run; the folder is removed at the end.
  fs::path config = fs::temp_directory_path() / ("orvane-bench-config-" + std::to_string(getpid()));
  fs::create_directories(config);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);

  int status = 0;
  {
    // The scope destroys the runtime and connections before the config folder is removed and the
    // broker stopped.
    Runtime runtime;
    CountingSink sink;
    // Built like the application's environment but with the counting sink, so events reach it
    // through the real dispatcher.
    CommandEnv env{&sink, KafkaConnectionManager::create(), new_consumer_state(), &runtime};
    Answer saved = call(env, "kafka_save_cluster",
                        Json{{"name", "bench"},
                             {"bootstrapServers", Json::array({bootstrap})},
                             {"authMethod", "NONE"},
                             {"authConfig", {{"type", "None"}}}});
    // A failed save leaves the cluster id empty, so connect fails and no run starts.
    std::string cluster = saved.ok ? saved.value["clusterId"].get<std::string>() : "";
    Answer connected = call(env, "kafka_connect", Json{{"clusterId", cluster}});
    if (!connected.ok) {
      std::cerr << "connect failed: " << connected.value.dump() << "\n";
      status = 1;
    }

    struct Run {
      const char* suffix;
      int count;
      bool large;
    } runs[] = {{"", 200000, true}, {"_100b", 1000000, false}};
    for (auto& run : runs) {
      if (status) break;
      // The process id in the topic name keeps concurrent or leftover runs from sharing a topic.
      std::string topic = "bench-consume" + std::string(run.suffix) + "-" + std::to_string(getpid());
      if (!preload_in_child(bootstrap, topic, run.count, run.large)) {
        std::cerr << "preloading " << topic << " failed\n";
        status = 1;
        break;
      }
      // Best of two for both sides.
      std::optional<double> ours, theirs;
      // The peak is taken over the first run alone: the second consumer starts
      // while the first one is still being closed.
      reset_peak_rss();
      double rss = 0;
      for (int i = 0; i < 2; ++i) {
        auto t = time_backend(env, sink, cluster, topic, run.count);
        // The peak is read right after the first backend run, before the second can add to it.
        if (i == 0) rss = peak_rss_mb();
        // Keeps the lower time; a failed run is ignored as long as the other succeeded.
        if (t && (!ours || *t < *ours)) ours = t;
      }
      for (int i = 0; i < 2; ++i) {
        auto t = time_kcat(bootstrap, topic);
        if (t && (!theirs || *t < *theirs)) theirs = t;
      }
      // The topic is deleted before the results are checked, so a failure does not leave it
      // behind.
      delete_topic(bootstrap, topic);
      if (!ours || !theirs) {
        std::cerr << (ours ? "kcat failed\n" : "the backend run failed\n");
        status = 1;
        break;
      }
      // Throughput in messages per second; a ratio above 1 means faster than kcat. For example,
      // 200,000 messages in 2.5 s give 80000, and against kcat's 2 s (100000) the ratio is 0.80.
      double a = run.count / *ours, b = run.count / *theirs;
      std::printf("consume_msgs_per_s%s=%.0f\n", run.suffix, a);
      std::printf("kcat_msgs_per_s%s=%.0f\n", run.suffix, b);
      std::printf("consume_ratio%s=%.2f\n", run.suffix, a / b);
      std::printf("consume_peak_rss_mb%s=%.1f\n", run.suffix, rss);
      // Flushes so each finished run's lines appear even if a later run fails.
      std::fflush(stdout);
    }
    // Disconnects even after a failed run, with the same possibly empty cluster id.
    call(env, "kafka_disconnect", Json{{"clusterId", cluster}});
  }
  fs::remove_all(config);
  stop_own();
  return status;
}
