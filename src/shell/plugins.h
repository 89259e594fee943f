#pragma once
// The shell's plug-ins, registered in a fixed order at start-up.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

namespace orvane::shell {

// Opens links and files with the desktop's default handler.
class OpenerPlugin {
 public:
  bool open(const std::string& uri) const;
};

struct SaveFilter {
  std::string name;
  std::vector<std::string> extensions;
};

// Native dialogs: the file-save dialog the page uses for exports.
class DialogsPlugin {
 public:
  // Shows a save dialog; `done` receives the chosen path or nothing.
  void save(GtkWindow* parent, const std::string& default_path, const std::vector<SaveFilter>& filters,
            std::function<void(std::optional<std::string>)> done) const;

  // The page's alert (an OK button) or confirm (Cancel and OK) as a modal dialog
  // of the program, not yet shown.
  GtkWidget* script_dialog(GtkWindow* parent, const std::string& title, const std::string& text, bool confirm) const;
  // Shows that dialog; `done` gets whether OK was chosen.
  void ask(GtkWindow* parent, const std::string& title, const std::string& text, bool confirm,
           std::function<void(bool)> done) const;
};

// Registered with its endpoint and key; nothing in the program starts an update.
class UpdaterPlugin {
 public:
  UpdaterPlugin(std::string endpoint, std::string public_key)
      : endpoint_(std::move(endpoint)), public_key_(std::move(public_key)) {}
  const std::string& endpoint() const { return endpoint_; }
  const std::string& public_key() const { return public_key_; }

 private:
  std::string endpoint_;
  std::string public_key_;
};

}  // namespace orvane::shell
