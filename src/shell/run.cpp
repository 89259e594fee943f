#include "shell/run.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "app/runtime.h"
#include "kafka/connection_manager.h"
#include "shell/app_shell.h"
#include "shell/context.h"

namespace orvane {

void handle_run_event(RunEvent event, ConsumerManager& consumers) {
  if (event != RunEvent::Exit) return;
  consumers.stop_all_if_free();
}

namespace {

constexpr size_t kContextStack = 8 * 1024 * 1024;

struct ContextJob {
  std::optional<shell::AppContext> context;
  std::string error;
};

// Builds the context on a named thread with a large stack and waits for it.
std::optional<shell::AppContext> build_context_on_thread() {
  ContextJob job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextStack);
  pthread_t thread;
  int rc = pthread_create(
      &thread, &attr,
      [](void* p) -> void* {
        pthread_setname_np(pthread_self(), "orvane-context");
        auto* j = static_cast<ContextJob*>(p);
        j->context = shell::build_context(&j->error);
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    std::fprintf(stderr, "orvane: cannot create a thread with an 8 MiB stack to build the application context: %s\n",
                 std::strerror(rc));
    std::fflush(stderr);
    _exit(1);
  }
  pthread_join(thread, nullptr);
  if (!job.context) {
    std::fprintf(stderr, "orvane: creating the application context failed: %s\n", job.error.c_str());
    std::fflush(stderr);
    _exit(101);
  }
  return std::move(job.context);
}

}  // namespace

void run(int argc, char** argv) {
  auto consumers = new_consumer_state();
  auto consumers_for_exit = consumers;

  shell::ShellOptions options;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--automation") == 0) options.automation = true;

  // Lives for the whole process; the process ends without destroying it, so no
  // librdkafka handle is torn down from a static destructor.
  auto* runtime = new Runtime();
  CommandEnv env;
  env.multiState = KafkaConnectionManager::create();
  env.consumerState = consumers;
  env.runtime = runtime;

  auto context = build_context_on_thread();

  auto* app = new shell::AppShell(std::move(*context), env, options);
  std::string error;
  if (!app->build(&error)) {
    std::fprintf(stderr, "orvane: building the application failed: %s\n", error.c_str());
    std::fflush(stderr);
    _exit(1);
  }
  int status = app->run();

  handle_run_event(RunEvent::Exit, *consumers_for_exit);
  // Consuming tasks see their stop flag within one tick; give them that long,
  // then end the process without running destructors on live clients.
  runtime->shutdown(std::chrono::milliseconds(500));
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(status);
}

}  // namespace orvane
