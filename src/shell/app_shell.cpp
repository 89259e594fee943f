/*
 * Hosts the page in a GTK window with a WebKit view and carries calls in both directions between
 * the page and the program. build creates a web context with a private orvane scheme, which serve
 * answers from the bundled assets; it also injects the bridge script and connects the
 * ShellCallbacks handlers that limit navigation, permissions and dialogs. The page posts {id,
 * kind, name, args} messages, and on_message routes them to commands, credential storage, window
 * operations or the save dialog. Each route ends in answer, which, like emit, moves to the GTK
 * main loop through run_on_main and then calls into the page. The shared alive_ flag, cleared by
 * the destructor, lets late answers from other threads be dropped instead of reaching a destroyed
 * shell.
 */
#include "shell/app_shell.h"

#include <fmt/format.h>

#include <cstdlib>

#include "app/dispatcher.h"
#include "shell/bridge_script.h"
#include "shell/notifications.h"

namespace orvane::shell {

// Runs fn on the default main context, which is the loop gtk_main drives. When the calling thread
// already owns that context, GLib runs fn at once instead of queueing it. fn is moved to the heap
// because GLib carries only a pointer; the destroy notify frees it after the single run, since the
// callback returns G_SOURCE_REMOVE.
void run_on_main(std::function<void()> fn) {
  auto* heap = new std::function<void()>(std::move(fn));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

struct ShellCallbacks {
  static void scheme(WebKitURISchemeRequest* request, gpointer self) {
    static_cast<AppShell*>(self)->serve(request);
  }

  // A string property of a posted call; absent when it is not a string.
  static std::optional<std::string> text_property(JSCValue* object, const char* key) {
    // The property getter returns a new reference even for a missing key, so v is released on
    // every path.
    JSCValue* v = jsc_value_object_get_property(object, key);
    std::optional<std::string> out;
    if (jsc_value_is_string(v)) {
      gchar* text = jsc_value_to_string(v);
      // A string that converts to null becomes empty text rather than no value.
      out = text ? text : "";
      g_free(text);
    }
    g_object_unref(v);
    return out;
  }

  // The bridge script posts {id, kind, name, args} with the arguments as JSON
  // text, so the id is readable whatever the arguments hold.
  static std::optional<PostedCall> read_posted(JSCValue* value) {
    if (!jsc_value_is_object(value)) return std::nullopt;
    JSCValue* id = jsc_value_object_get_property(value, "id");
    double n = jsc_value_is_number(id) ? jsc_value_to_double(id) : -1;
    g_object_unref(id);
    // The id must be a whole number from 1 up to 2^53-1, the largest integer a JavaScript number
    // holds exactly. 0, negative numbers, fractions such as 2.5, NaN and a missing id (read as -1)
    // are all refused.
    if (!(n >= 1 && n <= 9007199254740991.0) || n != static_cast<double>(static_cast<int64_t>(n))) return std::nullopt;
    // A missing kind or name becomes empty text. args stays absent when it is not a string, and
    // on_message then uses an empty object.
    PostedCall call{static_cast<int64_t>(n), text_property(value, "kind").value_or(""),
                    text_property(value, "name").value_or(""), text_property(value, "args")};
    return call;
  }

  static void message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    auto* shell = static_cast<AppShell*>(self);
    // Only the page we serve may call in.
    const gchar* uri = shell->view_ ? webkit_web_view_get_uri(shell->view_) : nullptr;
    // The check uses the view's current URI, so once the window is destroyed and view_ is null,
    // every message is dropped.
    if (!uri || !g_str_has_prefix(uri, "orvane://")) return;
    // Without an id there is no call to answer; the bridge script always sends one.
    if (auto call = read_posted(value)) shell->on_message(*call);
  }

  static gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                gpointer) {
    // Other decision types, such as responses, go to WebKit's default handling.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
      return FALSE;
    auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    auto* req = webkit_navigation_action_get_request(action);
    const gchar* uri = webkit_uri_request_get_uri(req);
    // The window shows our page only; nothing else may replace it.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri && g_str_has_prefix(uri, "orvane://"))
      webkit_policy_decision_use(decision);
    else
      webkit_policy_decision_ignore(decision);
    // TRUE tells WebKit the decision was made here. New-window requests are always ignored,
    // whatever their URI.
    return TRUE;
  }

  static gboolean permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    // Desktop notifications for alerts are the one permission the page gets.
    if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) webkit_permission_request_allow(request);
    else webkit_permission_request_deny(request);
    return TRUE;
  }

  // Presses on the thin grips along the window's sides start a resize.
  static gboolean edge_press(GtkWidget* widget, GdkEventButton* event, gpointer) {
    // Only the primary button starts a resize; other presses are left unhandled.
    if (event->button != 1) return FALSE;
    GtkWidget* top = gtk_widget_get_toplevel(widget);
    GdkWindow* gdk = gtk_widget_get_window(top);
    if (!gdk) return FALSE;
    int ox = 0, oy = 0;
    gdk_window_get_origin(gdk, &ox, &oy);
    int w = gtk_widget_get_allocated_width(top), h = gtk_widget_get_allocated_height(top);
    double x = event->x_root - ox, y = event->y_root - oy;
    const double corner = 16;
    // Within 16 pixels of two sides the drag uses the corner; e.g. a press at x=5, y=5 in an
    // 800x600 window gives NORTH_WEST. A press near one side uses that side, and any other press
    // falls back to EAST.
    bool left = x < corner, right = x > w - corner, up = y < corner, down = y > h - corner;
    GdkWindowEdge edge;
    if (up && left) edge = GDK_WINDOW_EDGE_NORTH_WEST;
    else if (up && right) edge = GDK_WINDOW_EDGE_NORTH_EAST;
    else if (down && left) edge = GDK_WINDOW_EDGE_SOUTH_WEST;
    else if (down && right) edge = GDK_WINDOW_EDGE_SOUTH_EAST;
    else if (up) edge = GDK_WINDOW_EDGE_NORTH;
    else if (down) edge = GDK_WINDOW_EDGE_SOUTH;
    else if (left) edge = GDK_WINDOW_EDGE_WEST;
    else edge = GDK_WINDOW_EDGE_EAST;
    // The drag starts from the press's screen position and time, so the window manager ties it to
    // this click.
    gtk_window_begin_resize_drag(GTK_WINDOW(top), edge, 1, static_cast<gint>(event->x_root),
                                 static_cast<gint>(event->y_root), event->time);
    return TRUE;
  }

  // Each grip is an invisible event box that the overlay stacks above the page. A width or height
  // of -1 leaves that size to the alignment, so FILL stretches the grip along the window.
  static GtkWidget* grip(GtkAlign halign, GtkAlign valign, int width, int height, const char* cursor) {
    GtkWidget* box = gtk_event_box_new();
    // Having no visible window, and sitting above its child, lets the box take presses without
    // drawing over the page.
    gtk_event_box_set_visible_window(GTK_EVENT_BOX(box), FALSE);
    gtk_event_box_set_above_child(GTK_EVENT_BOX(box), TRUE);
    gtk_widget_set_halign(box, halign);
    gtk_widget_set_valign(box, valign);
    gtk_widget_set_size_request(box, width, height);
    gtk_widget_add_events(box, GDK_BUTTON_PRESS_MASK);
    g_signal_connect(box, "button-press-event", G_CALLBACK(edge_press), nullptr);
    // The cursor name travels as the signal's user data. The const_cast only satisfies gpointer;
    // the handler reads the string and never writes it.
    g_signal_connect(box, "realize", G_CALLBACK(+[](GtkWidget* w, gpointer name) {
                       GdkWindow* win = gtk_widget_get_window(w);
                       GdkCursor* c = gdk_cursor_new_from_name(gtk_widget_get_display(w), static_cast<const char*>(name));
                       // An input-only event box has its own child window; find it to set the cursor.
                       GList* children = gdk_window_peek_children(win);
                       for (GList* l = children; l; l = l->next) {
                         gpointer data = nullptr;
                         gdk_window_get_user_data(GDK_WINDOW(l->data), &data);
                         if (data == w) gdk_window_set_cursor(GDK_WINDOW(l->data), c);
                       }
                       // gdk_window_set_cursor keeps its own reference, so the reference from
                       // creation is dropped here.
                       if (c) g_object_unref(c);
                     }),
                     const_cast<char*>(cursor));
    return box;
  }

  // The page's alert and confirm appear as the program's own dialogs. Under test
  // automation WebKit's built-in dialog stays, since only that one can be
  // answered through the driver.
  static gboolean script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self) {
    auto type = webkit_script_dialog_get_dialog_type(dialog);
    if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
    auto* shell = static_cast<AppShell*>(self);
    // The dialog must outlive this handler because the answer arrives later. The reference taken
    // here is released in the callback after close.
    webkit_script_dialog_ref(dialog);
    shell->dialogs_.ask(shell->window_ ? GTK_WINDOW(shell->window_) : nullptr, shell->ctx_.window.title,
                        webkit_script_dialog_get_message(dialog), type == WEBKIT_SCRIPT_DIALOG_CONFIRM,
                        [dialog](bool ok) {
                          if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM)
                            webkit_script_dialog_confirm_set_confirmed(dialog, ok ? TRUE : FALSE);
                          webkit_script_dialog_close(dialog);
                          webkit_script_dialog_unref(dialog);
                        });
    // Returning TRUE stops WebKit from showing its own dialog. Prompts and other types returned
    // FALSE above and get WebKit's default.
    return TRUE;
  }

  static WebKitWebView* automation_view(WebKitAutomationSession*, gpointer self) {
    return static_cast<AppShell*>(self)->view_;
  }

  static void automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
    auto* shell = static_cast<AppShell*>(self);
    auto* info = webkit_application_info_new();
    webkit_application_info_set_name(info, shell->ctx_.identity.productName.c_str());
    // The version reported to the automation session is fixed at 0.1.0.
    webkit_application_info_set_version(info, 0, 1, 0);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    // When the driver asks for a view, it gets the shell's one view instead of a new one.
    g_signal_connect(session, "create-web-view", G_CALLBACK(automation_view), self);
  }
};

AppShell::AppShell(AppContext context, CommandEnv env, ShellOptions options)
    : ctx_(std::move(context)),
      env_(env),
      options_(options),
      updater_(ctx_.update.endpoint, ctx_.update.publicKey) {
  // Commands reach the shell through env_.app, so it is pointed at this object after env is copied
  // in.
  env_.app = this;
}

// Callbacks queued on other threads or on the main loop hold alive_ and check it before touching
// this object.
AppShell::~AppShell() { alive_->store(false); }

bool AppShell::build(std::string* error) {
  // When GTK cannot open a display, this fails with a message for the caller and builds nothing.
  if (!gtk_init_check(nullptr, nullptr)) {
    if (error) *error = "cannot open the display";
    return false;
  }
  gchar* data_dir = g_build_filename(g_get_user_data_dir(), "orvane", "webview", nullptr);
  gchar* cache_dir = g_build_filename(g_get_user_cache_dir(), "orvane", "webview", nullptr);
  // Fixed folders keep the page's local storage across restarts.
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new("base-data-directory", data_dir,
                                                                   "base-cache-directory", cache_dir, nullptr);
  g_free(data_dir);
  g_free(cache_dir);
  web_context_ = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_register_uri_scheme(web_context_, "orvane", ShellCallbacks::scheme, this, nullptr);
  auto* security = webkit_web_context_get_security_manager(web_context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, "orvane");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "orvane");
  if (options_.automation) {
    webkit_web_context_set_automation_allowed(web_context_, TRUE);
    g_signal_connect(web_context_, "automation-started", G_CALLBACK(ShellCallbacks::automation_started), this);
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // The bridge script runs at document start in the top frame, so it exists before any page script
  // runs.
  WebKitUserScript* script = webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  // The signal is connected before the handler is registered, so no message named orvane can
  // arrive with nothing connected.
  g_signal_connect(content, "script-message-received::orvane", G_CALLBACK(ShellCallbacks::message), this);
  webkit_user_content_manager_register_script_message_handler(content, "orvane");

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager",
                                       content, "is-controlled-by-automation", options_.automation ? TRUE : FALSE,
                                       nullptr));
  g_object_unref(content);
  auto* settings = webkit_web_view_get_settings(view_);
  // Developer tools are on only under test automation.
  webkit_settings_set_enable_developer_extras(settings, options_.automation ? TRUE : FALSE);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(ShellCallbacks::decide_policy), this);
  g_signal_connect(view_, "permission-request", G_CALLBACK(ShellCallbacks::permission), this);
  if (!options_.automation) g_signal_connect(view_, "script-dialog", G_CALLBACK(ShellCallbacks::script_dialog), this);
  install_notifications(web_context_, view_, ctx_.window.url, options_.automation);

  const auto& w = ctx_.window;
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), w.title.c_str());
  gtk_window_set_decorated(GTK_WINDOW(window_), w.decorations ? TRUE : FALSE);
  gtk_window_set_default_size(GTK_WINDOW(window_), w.width, w.height);
  GdkGeometry geometry{};
  geometry.min_width = w.minWidth;
  geometry.min_height = w.minHeight;
  // The minimum size from the window settings goes in as a geometry hint; the default size is only
  // the starting size.
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &geometry, GDK_HINT_MIN_SIZE);
  if (w.centered) gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
  gtk_widget_set_name(window_, w.label.c_str());

  // Thin grips over the page's own border keep the window resizable without decorations.
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(view_));
  const int g = 4;
  struct {
    GtkAlign h, v;
    int w, hgt;
    const char* cursor;
  } grips[] = {{GTK_ALIGN_FILL, GTK_ALIGN_START, -1, g, "ns-resize"},
               {GTK_ALIGN_FILL, GTK_ALIGN_END, -1, g, "ns-resize"},
               {GTK_ALIGN_START, GTK_ALIGN_FILL, g, -1, "ew-resize"},
               {GTK_ALIGN_END, GTK_ALIGN_FILL, g, -1, "ew-resize"}};
  for (auto& gr : grips)
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), ShellCallbacks::grip(gr.h, gr.v, gr.w, gr.hgt, gr.cursor));
  gtk_container_add(GTK_CONTAINER(window_), overlay);
  // Destroying the window clears view_, which turns away later page calls and incoming messages,
  // and ends gtk_main so that run returns.
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     static_cast<AppShell*>(self)->view_ = nullptr;
                     gtk_main_quit();
                   }),
                   this);

  // The page starts loading before the window is shown; serve answers its requests from the
  // assets.
  webkit_web_view_load_uri(view_, w.url.c_str());
  gtk_widget_show_all(window_);
  return true;
}

int AppShell::run() {
  // Blocks until the destroy handler calls gtk_main_quit; the result is always 0.
  gtk_main();
  return 0;
}

void AppShell::serve(WebKitURISchemeRequest* request) {
  const gchar* path = webkit_uri_scheme_request_get_path(request);
  // A null path is treated as the root. The asset returned for an unknown path depends on the
  // asset lookup.
  const Asset& asset = ctx_.assets.lookup(path ? path : "/");
  // g_bytes_new copies the body, so the stream does not depend on the asset's storage.
  GBytes* bytes = g_bytes_new(asset.body.data(), asset.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(asset.body.size()));
  webkit_uri_scheme_response_set_content_type(response, asset.contentType.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", asset.contentType.c_str());
  // The content type is repeated in the HTTP headers, along with a CORS header that allows any
  // origin.
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  // Each object is released after finish_with_response, which keeps what it still needs.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void AppShell::call_page(const char* body, GVariant* args) {
  if (!view_) {
    // With no view, the floating GVariant is sunk and released, so an answer or event for a closed
    // window is dropped without a leak.
    g_variant_unref(g_variant_ref_sink(args));
    return;
  }
  // The GVariant dictionary's entries become named JavaScript variables, so id, ok, text and event
  // need no quoting inside the function body.
  webkit_web_view_call_async_javascript_function(view_, body, -1, args, nullptr, nullptr, nullptr, +[](GObject* o, GAsyncResult* r, gpointer) {
        // The page may be reloading; an undelivered answer or event is dropped.
        GError* e = nullptr;
        auto* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(o), r, &e);
        if (e) g_error_free(e);
        if (v) g_object_unref(v);
      }, nullptr);
}

void AppShell::answer(int64_t id, bool ok, const Json& value) {
  std::string text = to_compact(value);
  auto alive = alive_;
  // The value is serialized on the calling thread, and everything that touches WebKit runs on the
  // main loop. The copy of alive_ keeps the flag readable even after the shell is gone.
  run_on_main([this, alive, id, ok, text = std::move(text)] {
    if (!alive->load()) return;
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&b, "{sv}", "id", g_variant_new_int64(id));
    g_variant_builder_add(&b, "{sv}", "ok", g_variant_new_int32(ok ? 1 : 0));  // booleans do not cross
    g_variant_builder_add(&b, "{sv}", "text", g_variant_new_string(text.c_str()));
    call_page("window.__orvaneBridge.reply(id, ok === 1, text)", g_variant_builder_end(&b));
  });
}

void AppShell::emit(std::string_view event, const Json& payload) { emit_raw(event, to_compact(payload)); }

void AppShell::emit_raw(std::string_view event, std::string text) {
  auto alive = alive_;
  run_on_main([this, alive, event = std::string(event), text = std::move(text)] {
    if (!alive->load()) return;
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&b, "{sv}", "event", g_variant_new_string(event.c_str()));
    g_variant_builder_add(&b, "{sv}", "text", g_variant_new_string(text.c_str()));
    call_page("window.__orvaneBridge.deliver(event, text)", g_variant_builder_end(&b));
  });
}

// An unknown operation does nothing, and on_message still answers it with success.
void AppShell::window_op(const std::string& op) {
  if (!window_) return;
  auto* win = GTK_WINDOW(window_);
  if (op == "minimize") {
    gtk_window_iconify(win);
  } else if (op == "toggleMaximize") {
    if (gtk_window_is_maximized(win)) gtk_window_unmaximize(win);
    else gtk_window_maximize(win);
  } else if (op == "close") {
    gtk_widget_destroy(window_);
    // window_ is cleared after destroy so later operations and dialogs see no window.
    window_ = nullptr;
  } else if (op == "startDragging") {
    GdkDisplay* display = gtk_widget_get_display(window_);
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
    if (!pointer) return;
    gint x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    // The move drag starts from the pointer's current screen position and assumes button 1 is
    // pressed.
    gtk_window_begin_move_drag(win, 1, x, y, GDK_CURRENT_TIME);
  }
}

void AppShell::credential_op(int64_t id, const std::string& name, const Json& args) {
  // Read the text arguments; a missing one is refused like a command argument.
  std::vector<std::string> values;
  // store_credential needs serviceKey, account and secret, in that order; get_credential needs
  // only serviceKey. values keeps this order for the indexes used below.
  const std::vector<const char*> keys = name == "store_credential"
                                            ? std::vector<const char*>{"serviceKey", "account", "secret"}
                                            : std::vector<const char*>{"serviceKey"};
  for (const char* key : keys) {
    auto it = args.is_object() ? args.find(key) : args.end();
    if (it == args.end() || !it->is_string()) {
      answer(id, false, Json(fmt::format("invalid args `{}` for command `{}`: expected a string", key, name)));
      return;
    }
    values.push_back(it->get<std::string>());
  }
  // get_credential may be told not to ask the user to unlock the keyring.
  bool unlock = true;
  // unlock is read only for get_credential; a missing or null value keeps the default of true.
  if (auto it = args.find("unlock"); name == "get_credential" && it != args.end() && !it->is_null()) {
    if (!it->is_boolean()) {
      answer(id, false, Json(fmt::format("invalid args `unlock` for command `{}`: expected a boolean", name)));
      return;
    }
    unlock = it->get<bool>();
  }
  auto alive = alive_;
  // Secret Service calls block on D-Bus, and on the user during an unlock
  // prompt: keep them off the window's loop.
  env_.runtime->post_blocking([this, alive, id, name, unlock, values = std::move(values)] {
    Answer a;
    if (name == "store_credential") {
      auto r = credentials_.store(values[0], values[1], values[2]);
      a = r ? Answer{true, Json()} : Answer{false, Json{{"code", r.error().code}, {"message", r.error().message}}};
    } else {
      auto r = credentials_.get(values[0], unlock);
      a = r ? Answer{true, Json{{"secret", r.value()}}}
            : Answer{false, Json{{"code", r.error().code}, {"message", r.error().message}}};
    }
    // answer moves to the main loop itself, so it can be called from the blocking thread.
    if (alive->load()) answer(id, a.ok, a.value);
  });
}

void AppShell::on_message(const PostedCall& call) {
  const int64_t id = call.id;
  const std::string& kind = call.kind;
  const std::string& name = call.name;
  Json args = Json::object();
  // The argument text is parsed according to the command name. If parsing fails, the call is
  // answered with the error and not routed.
  if (call.args) {
    auto read = read_call_args(name, *call.args);
    if (!read) {
      answer(id, false, Json(read.error()));
      return;
    }
    args = std::move(read).value();
  }

  // Credential calls are handled before the general command dispatch. Neither they nor commands go
  // through the permission check below.
  if (kind == "invoke" && (name == "store_credential" || name == "get_credential")) {
    credential_op(id, name, args);
    return;
  }
  if (kind == "invoke") {
    auto alive = alive_;
    // When is_command_name rejects the name, or dispatch_command does not take the call, the same
    // not-found answer is sent.
    bool handled = is_command_name(name) &&
                   dispatch_command(env_, name, std::move(args), [this, alive, id](Answer a) {
                     // The reply may come from any thread; the alive check skips it once the shell
                     // has been destroyed.
                     if (alive->load()) answer(id, a.ok, a.value);
                   });
    if (!handled) answer(id, false, Json(fmt::format("Command {} not found", name)));
    return;
  }
  // Every kind other than invoke must be allowed for this kind and name by the app's permissions.
  if (!ctx_.permissions.allows(kind, name)) {
    answer(id, false, Json(fmt::format("{}.{} not allowed", kind, name)));
    return;
  }
  if (kind == "window") {
    window_op(name);
    // A window operation is answered as done at once, with a null value.
    answer(id, true, Json());
    return;
  }
  if (kind == "dialog" && name == "save") {
    // Only under test automation: answer the dialog with a fixed path, since a
    // driven window cannot operate a native dialog.
    if (const char* fixed = std::getenv("ORVANE_E2E_SAVE_PATH"); options_.automation && fixed) {
      answer(id, true, Json(std::string(fixed)));
      return;
    }
    std::string default_path;
    std::vector<SaveFilter> filters;
    // Malformed parts of the arguments are skipped rather than refused. A defaultPath that is not
    // a string leaves the path empty, and filters that are not objects or extensions that are not
    // strings are dropped.
    if (args.is_object()) {
      if (auto it = args.find("defaultPath"); it != args.end() && it->is_string()) default_path = it->get<std::string>();
      if (auto it = args.find("filters"); it != args.end() && it->is_array())
        for (auto& f : *it) {
          if (!f.is_object()) continue;
          SaveFilter sf;
          if (auto n = f.find("name"); n != f.end() && n->is_string()) sf.name = n->get<std::string>();
          if (auto e = f.find("extensions"); e != f.end() && e->is_array())
            for (auto& x : *e)
              if (x.is_string()) sf.extensions.push_back(x.get<std::string>());
          filters.push_back(std::move(sf));
        }
    }
    // An empty result still answers ok, with null instead of a path.
    dialogs_.save(window_ ? GTK_WINDOW(window_) : nullptr, default_path, filters,
                  [this, id](std::optional<std::string> path) { answer(id, true, path ? Json(*path) : Json()); });
  }
}

}  // namespace orvane::shell
