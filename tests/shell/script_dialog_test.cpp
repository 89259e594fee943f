// The page's alert and confirm as the program's own dialogs. Needs a display;
// skipped without one.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "shell/plugins.h"

using orvane::shell::DialogsPlugin;

namespace {

// gtk_window_get_title returns a string the window owns, so building a std::string copies it
// before the dialog is destroyed.
std::string title_of(GtkWidget* w) { return gtk_window_get_title(GTK_WINDOW(w)); }

std::string text_of(GtkWidget* w) {
  gchar* text = nullptr;
  // g_object_get hands back a newly allocated copy of the "text" property, which is freed after
  // copying; a null text becomes an empty string.
  g_object_get(w, "text", &text, nullptr);
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

}  // namespace

TEST(ScriptDialogTest, ShowsThePageTextUnderTheProgramNameWithItsAnswers) {
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
  DialogsPlugin dialogs;
  GtkWidget* parent = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  // Each row pairs the dialog kind (confirm or alert) with the response fed to it and the answer
  // the callback must receive; closing the window (DELETE_EVENT) counts as a no.
  struct Case {
    bool confirm;
    int response;
    bool answer;
  } cases[] = {{true, GTK_RESPONSE_OK, true},
               {true, GTK_RESPONSE_CANCEL, false},
               {true, GTK_RESPONSE_DELETE_EVENT, false},
               {false, GTK_RESPONSE_OK, true}};
  for (auto& c : cases) {
    GtkWidget* probe = dialogs.script_dialog(GTK_WINDOW(parent), "Orvane", "Alle Log-Einträge löschen?", c.confirm);
    EXPECT_EQ(title_of(probe), "Orvane");
    EXPECT_EQ(text_of(probe), "Alle Log-Einträge löschen?");
    EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(probe)));
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(probe)), GTK_WINDOW(parent));
    EXPECT_NE(gtk_dialog_get_widget_for_response(GTK_DIALOG(probe), GTK_RESPONSE_OK), nullptr);
    // Only a confirm dialog offers Cancel; an alert has an OK button alone.
    EXPECT_EQ(gtk_dialog_get_widget_for_response(GTK_DIALOG(probe), GTK_RESPONSE_CANCEL) != nullptr, c.confirm);
    gtk_widget_destroy(probe);

    std::optional<bool> answer;
    dialogs.ask(GTK_WINDOW(parent), "Orvane", "text", c.confirm, [&](bool ok) { answer = ok; });
    // ask does not return its dialog, so the test searches every toplevel and keeps the last
    // visible message dialog it finds.
    GList* tops = gtk_window_list_toplevels();
    GtkWidget* shown = nullptr;
    for (GList* l = tops; l; l = l->next)
      if (GTK_IS_MESSAGE_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data))) shown = GTK_WIDGET(l->data);
    g_list_free(tops);
    ASSERT_NE(shown, nullptr);
    // The answer is checked right after this call with no main loop in between, so the callback is
    // expected to run synchronously within the response.
    gtk_dialog_response(GTK_DIALOG(shown), c.response);
    EXPECT_EQ(answer, std::optional<bool>(c.answer)) << c.confirm << " " << c.response;
  }
  gtk_widget_destroy(parent);
}
