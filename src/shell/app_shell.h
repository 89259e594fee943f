#pragma once
// The Linux desktop shell: one GTK window holding a WebKitGTK view that shows
// the embedded page, with the bridge between the page and the dispatcher.
#include <webkit2/webkit2.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "app/command_env.h"
#include "shell/context.h"
#include "shell/credentials.h"
#include "shell/plugins.h"

namespace orvane::shell {

struct ShellOptions {
  bool automation = false;  // only end-to-end tests turn this on
};

class AppShell : public EventSink {
 public:
  AppShell(AppContext context, CommandEnv env, ShellOptions options);
  ~AppShell() override;

  // Builds the window; false with a description when that fails.
  bool build(std::string* error);
  // Runs the window event loop until the window closes; returns the exit status.
  int run();

  // Thread-safe: delivered on the main loop to every window; failures dropped.
  void emit(std::string_view event, const Json& payload) override;
  // The batch writer hands over finished JSON text: pass it on as it is.
  void emit_raw(std::string_view event, std::string json_text) override;

 private:
  AppContext ctx_;
  CommandEnv env_;
  ShellOptions options_;
  OpenerPlugin opener_;
  DialogsPlugin dialogs_;
  UpdaterPlugin updater_;
  CredentialStore credentials_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitWebContext* web_context_ = nullptr;
  std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);

  void serve(WebKitURISchemeRequest* request);
  void on_message(const std::string& text);
  void answer(int64_t id, bool ok, const Json& value);
  void call_page(const char* body, GVariant* args);
  void window_op(const std::string& op);
  void credential_op(int64_t id, const std::string& name, const Json& args);

  friend struct ShellCallbacks;
};

// Runs `fn` on the GTK main loop.
void run_on_main(std::function<void()> fn);

}  // namespace orvane::shell
