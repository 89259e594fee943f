#include "shell/plugins.h"

namespace orvane::shell {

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
    for (auto& ext : f.extensions) gtk_file_filter_add_pattern(filter, ("*." + ext).c_str());
    gtk_file_chooser_add_filter(chooser, filter);
  }
  auto* cb = new std::function<void(std::optional<std::string>)>(std::move(done));
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
                     auto* fn = static_cast<std::function<void(std::optional<std::string>)>*>(data);
                     std::optional<std::string> path;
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

}  // namespace orvane::shell
