#pragma once
// Desktop notifications of the page (alert matches).
#include <webkit2/webkit2.h>

#include <string>

namespace orvane::shell {

// Lets the page at `page_url` show notifications without asking: it checks the
// permission and never requests it. Under test automation, with
// ORVANE_E2E_NOTIFICATIONS naming a file, each notification is appended there
// as one JSON line {title, body, tag} instead of reaching the desktop.
void install_notifications(WebKitWebContext* context, WebKitWebView* view, const std::string& page_url, bool automation);

}  // namespace orvane::shell
