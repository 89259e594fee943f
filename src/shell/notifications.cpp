/*
 * Grants notification permission to one page origin when WebKit asks the context to initialize
 * permissions, and under automation records each notification to a file instead of showing it.
 * Both signal handlers carry heap data, a copy of the page URL and a duplicated path, which the
 * closure's destroy callback frees when the handler is disconnected.
 */
#include "shell/notifications.h"

#include <cstdio>
#include <cstdlib>

#include "core/json.h"

namespace orvane::shell {
namespace {

struct Origins {
  std::string page_url;
};

// Builds a one-element allowed list holding the page's origin and passes null as the disallowed
// list; freeing the list afterwards drops this function's origin reference.
void grant(WebKitWebContext* context, gpointer data) {
  auto* origins = static_cast<Origins*>(data);
  WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(origins->page_url.c_str());
  GList* allowed = g_list_append(nullptr, origin);
  webkit_web_context_initialize_notification_permissions(context, allowed, nullptr);
  g_list_free_full(allowed, reinterpret_cast<GDestroyNotify>(webkit_security_origin_unref));
}

const char* text_or_empty(const gchar* s) { return s ? s : ""; }

// Opens and closes the file for every notification, so each one lands as its own appended line;
// missing title, body or tag fields become empty strings.
gboolean capture(WebKitWebView*, WebKitNotification* notification, gpointer path) {
  Json line = {{"title", text_or_empty(webkit_notification_get_title(notification))},
               {"body", text_or_empty(webkit_notification_get_body(notification))},
               {"tag", text_or_empty(webkit_notification_get_tag(notification))}};
  if (FILE* f = std::fopen(static_cast<const char*>(path), "a")) {
    std::fprintf(f, "%s\n", line.dump().c_str());
    std::fclose(f);
  }
  return TRUE;  // handled: a driven window has no desktop to show it on
}

}  // namespace

void install_notifications(WebKitWebContext* context, WebKitWebView* view, const std::string& page_url, bool automation) {
  g_signal_connect_data(context, "initialize-notification-permissions", G_CALLBACK(grant), new Origins{page_url},
                        +[](gpointer data, GClosure*) { delete static_cast<Origins*>(data); }, G_CONNECT_DEFAULT);
  const char* path = std::getenv("ORVANE_E2E_NOTIFICATIONS");
  // An empty variable counts as unset, so no capture handler is connected.
  if (automation && path && *path)
    g_signal_connect_data(view, "show-notification", G_CALLBACK(capture), g_strdup(path),
                          +[](gpointer data, GClosure*) { g_free(data); }, G_CONNECT_DEFAULT);
}

}  // namespace orvane::shell
