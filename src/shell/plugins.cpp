/*
 * Wraps GLib and GTK calls: opening a URI with the default handler, a save dialog, and the page's
 * alert and confirm dialogs. Each dialog method moves the caller's callback to the heap and passes
 * it as the response handler's data. On the first response the handler calls it once, deletes it
 * and destroys the dialog. The methods return at once, and the dialog lives until it is answered.
 */
#include "shell/plugins.h"

namespace orvane::shell {

// The error detail is freed unread; callers learn only whether the launch succeeded.
bool OpenerPlugin::open(const std::string& uri) const {
  GError* err = nullptr;
  bool ok = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &err);
  if (err) g_error_free(err);
  return ok;
}

void DialogsPlugin::save(GtkWindow* parent, const std::string& default_path, const std::vector<SaveFilter>& filters,
                         std::function<void(std::optional<std::string>)> done) const {
  GtkWidget* dialog = gtk_file_chooser_dialog_new("Save", parent, GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
                                                  GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT, nullptr);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  // For "/tmp/out/report.csv" the folder becomes "/tmp/out" and the suggested name "report.csv". A
  // relative "report.csv" sets only the name and leaves the chooser's folder as it is.
  if (!default_path.empty()) {
    if (g_path_is_absolute(default_path.c_str())) {
      gchar* dir = g_path_get_dirname(default_path.c_str());
      gtk_file_chooser_set_current_folder(chooser, dir);
      g_free(dir);
    }
    gchar* base = g_path_get_basename(default_path.c_str());
    gtk_file_chooser_set_current_name(chooser, base);
    g_free(base);
  }
  for (auto& f : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.name.c_str());
    // Each extension becomes a glob, so "json" gives "*.json"; the chooser takes ownership of the
    // filter.
    for (auto& ext : f.extensions) gtk_file_filter_add_pattern(filter, ("*." + ext).c_str());
    gtk_file_chooser_add_filter(chooser, filter);
  }
  auto* cb = new std::function<void(std::optional<std::string>)>(std::move(done));
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
                     auto* fn = static_cast<std::function<void(std::optional<std::string>)>*>(data);
                     std::optional<std::string> path;
                     // Cancel, closing the window, or an accepted dialog that yields no filename
                     // all pass an empty optional.
                     if (response == GTK_RESPONSE_ACCEPT) {
                       gchar* p = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d));
                       if (p) {
                         path = p;
                         g_free(p);
                       }
                     }
                     (*fn)(path);
                     delete fn;
                     gtk_widget_destroy(GTK_WIDGET(d));
                   }),
                   cb);
  gtk_widget_show(dialog);
}

GtkWidget* DialogsPlugin::script_dialog(GtkWindow* parent, const std::string& title, const std::string& text,
                                        bool confirm) const {
  // The text goes through "%s", so percent signs in the page's message are shown literally rather
  // than read as format directives.
  GtkWidget* dialog = gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             confirm ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO, GTK_BUTTONS_NONE, "%s",
                                             text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  if (confirm) gtk_dialog_add_button(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(dialog), "_OK", GTK_RESPONSE_OK);
  // Pressing Enter answers OK.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  return dialog;
}

void DialogsPlugin::ask(GtkWindow* parent, const std::string& title, const std::string& text, bool confirm,
                        std::function<void(bool)> done) const {
  GtkWidget* dialog = script_dialog(parent, title, text, confirm);
  auto* cb = new std::function<void(bool)>(std::move(done));
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
                     auto* fn = static_cast<std::function<void(bool)>*>(data);
                     (*fn)(response == GTK_RESPONSE_OK);
                     delete fn;
                     gtk_widget_destroy(GTK_WIDGET(d));
                   }),
                   cb);
  gtk_widget_show(dialog);
}

}  // namespace orvane::shell
