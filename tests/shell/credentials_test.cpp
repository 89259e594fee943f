/*
 * These tests exercise CredentialStore against the session bus's Secret Service: storing and
 * reading passwords, reading from a locked collection, and running with no service at all.
 * StubPrompt is a GObject type that implements the prompt interface: it answers each password
 * prompt at once with the value in prompt_answer, and counts the prompts. StubPrompter registers
 * that type as the system prompter on its own thread and bus connection, so the service's unlock
 * prompt is answered while the test thread waits inside the store. The helpers call the service
 * directly to find, lock and inspect the default collection. An environment variable decides which
 * tests run and which are skipped.
 */
#include <gtest/gtest.h>

#define GCR_API_SUBJECT_TO_CHANGE
#include <gcr/gcr-base.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "shell/credentials.h"

using orvane::shell::CredentialStore;

namespace {

// Only the variable's presence matters. Any value, even an empty one, switches to the no-service
// test.
bool no_service_expected() { return std::getenv("ORVANE_EXPECT_NO_SECRET_SERVICE") != nullptr; }

// What the stand-in prompter answers to a password prompt (null: the user
// dismissed it), and how many prompts it saw.
std::atomic<const char*> prompt_answer{nullptr};
// Incremented on the prompter's thread and reset and read on the test thread, hence atomic.
std::atomic<int> prompts_seen{0};

}  // namespace

// A prompt that answers at once, standing in for the desktop's unlock dialog.
struct StubPrompt {
  // The parent instance must be the first member, which is what GObject's casts rely on.
  GObject parent;
};
struct StubPromptClass {
  GObjectClass parent_class;
};

static void stub_prompt_iface_init(GcrPromptIface* iface);
// The macro defines stub_prompt_get_type and has the type implement the prompt interface through
// stub_prompt_iface_init.
G_DEFINE_TYPE_WITH_CODE(StubPrompt, stub_prompt, G_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(GCR_TYPE_PROMPT, stub_prompt_iface_init))

static void stub_prompt_init(StubPrompt*) {}

static void stub_prompt_get_property(GObject*, guint, GValue* value, GParamSpec* pspec) {
  // Every property read answers the default from its spec.
  g_param_value_set_default(pspec, value);
}

static void stub_prompt_set_property(GObject*, guint, const GValue*, GParamSpec*) {}

// The prompt interface declares these properties, so the implementing class must override each one
// with its own nonzero id, here 1 through 11.
static void stub_prompt_class_init(StubPromptClass* klass) {
  GObjectClass* object_class = G_OBJECT_CLASS(klass);
  object_class->get_property = stub_prompt_get_property;
  object_class->set_property = stub_prompt_set_property;
  const char* names[] = {"title",        "message",       "description",    "warning",
                         "password-new", "password-strength", "choice-label", "choice-chosen",
                         "caller-window", "continue-label", "cancel-label"};
  guint id = 1;
  for (const char* name : names) g_object_class_override_property(object_class, id++, name);
}

// The prompt completes synchronously through a GTask. A null prompt_answer comes back as a null
// password, which counts as a dismissed prompt.
static void stub_prompt_password_async(GcrPrompt* prompt, GCancellable* cancellable, GAsyncReadyCallback callback,
                                       gpointer user_data) {
  ++prompts_seen;
  GTask* task = g_task_new(prompt, cancellable, callback, user_data);
  // No destroy function is given, because the pointer is a string the test owns and does not free.
  g_task_return_pointer(task, const_cast<char*>(prompt_answer.load()), nullptr);
  g_object_unref(task);
}

static const gchar* stub_prompt_password_finish(GcrPrompt*, GAsyncResult* result, GError** error) {
  return static_cast<const gchar*>(g_task_propagate_pointer(G_TASK(result), error));
}

static void stub_prompt_confirm_async(GcrPrompt* prompt, GCancellable* cancellable, GAsyncReadyCallback callback,
                                      gpointer user_data) {
  GTask* task = g_task_new(prompt, cancellable, callback, user_data);
  // Confirmation prompts are always cancelled.
  g_task_return_int(task, GCR_PROMPT_REPLY_CANCEL);
  g_object_unref(task);
}

static GcrPromptReply stub_prompt_confirm_finish(GcrPrompt*, GAsyncResult* result, GError** error) {
  return static_cast<GcrPromptReply>(g_task_propagate_int(G_TASK(result), error));
}

static void stub_prompt_iface_init(GcrPromptIface* iface) {
  iface->prompt_password_async = stub_prompt_password_async;
  iface->prompt_password_finish = stub_prompt_password_finish;
  iface->prompt_confirm_async = stub_prompt_confirm_async;
  iface->prompt_confirm_finish = stub_prompt_confirm_finish;
}

namespace {

// Serves the keyring's prompts under the desktop prompter's bus name, on its
// own connection and thread, while the code under test blocks on D-Bus.
class StubPrompter {
 public:
  StubPrompter() {
    // The constructor blocks until the thread reports whether it got the bus name. A failure is
    // non-fatal and the object is still built.
    auto owned = owned_.get_future();
    thread_ = std::thread([this] { run(); });
    if (!owned.get()) ADD_FAILURE() << "could not own the prompter's bus name";
  }
  ~StubPrompter() {
    // When no bus connection was made, loop_ stays null and run has already returned. Otherwise
    // the promise has ordered the write to loop_ before this read.
    if (loop_) g_main_loop_quit(loop_);
    thread_.join();
  }

 private:
  void run() {
    GMainContext* context = g_main_context_new();
    // A private context, made thread-default, keeps this thread's D-Bus callbacks on its own loop
    // and off the main context.
    g_main_context_push_thread_default(context);
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    // A new connection, not the shared session one, so the prompter's traffic is separate from the
    // test's. The flags make it authenticate and register with the message bus.
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    g_free(address);
    if (!bus) {
      g_main_context_pop_thread_default(context);
      g_main_context_unref(context);
      settle(false);
      return;
    }
    loop_ = g_main_loop_new(context, FALSE);
    // Single mode means the prompts the service opens are created as StubPrompt objects.
    GcrSystemPrompter* prompter = gcr_system_prompter_new(GCR_SYSTEM_PROMPTER_SINGLE, stub_prompt_get_type());
    gcr_system_prompter_register(prompter, bus);
    auto acquired = [](GDBusConnection*, const gchar*, gpointer self) { static_cast<StubPrompter*>(self)->settle(true); };
    auto lost = [](GDBusConnection*, const gchar*, gpointer self) { static_cast<StubPrompter*>(self)->settle(false); };
    // REPLACE asks to take the name from any current owner that allows replacement. Which happens
    // first, getting it or losing it, settles the constructor's wait.
    guint owner = g_bus_own_name_on_connection(bus, "org.gnome.keyring.SystemPrompter", G_BUS_NAME_OWNER_FLAGS_REPLACE,
                                               acquired, lost, this, nullptr);
    // The loop runs until the destructor quits it. Teardown then releases everything in the
    // reverse order of setup.
    g_main_loop_run(loop_);
    g_bus_unown_name(owner);
    gcr_system_prompter_unregister(prompter, TRUE);
    g_object_unref(prompter);
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    g_main_loop_unref(loop_);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  // The constructor learns the first outcome; a later loss goes unheard.
  void settle(bool owned) {
    // exchange makes sure the promise is set only once, because a second set_value would throw.
    if (!settled_.exchange(true)) owned_.set_value(owned);
  }

  std::promise<bool> owned_;
  std::atomic<bool> settled_{false};
  GMainLoop* loop_ = nullptr;
  std::thread thread_;
};

GVariant* call_secrets(const char* path, const char* interface, const char* method, GVariant* args) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  // Calls go through the shared session connection with a 10 s timeout. The caller owns the reply
  // and must unref it.
  GVariant* reply = bus ? g_dbus_connection_call_sync(bus, "org.freedesktop.secrets", path, interface, method, args,
                                                      nullptr, G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error)
                        : nullptr;
  if (bus) g_object_unref(bus);
  // A failure is recorded as a non-fatal test failure and yields a null reply.
  if (error) {
    ADD_FAILURE() << method << ": " << error->message;
    g_error_free(error);
  }
  return reply;
}

// The collection behind the "default" alias, where passwords are stored.
std::string default_collection() {
  GVariant* reply = call_secrets("/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "ReadAlias",
                                 g_variant_new("(s)", "default"));
  if (!reply) return "";
  const gchar* path = nullptr;
  // "&o" borrows the path from the reply, so it is copied before the reply is released.
  g_variant_get(reply, "(&o)", &path);
  std::string out = path;
  g_variant_unref(reply);
  return out;
}

void lock(const std::string& collection) {
  const gchar* paths[] = {collection.c_str()};
  GVariant* reply = call_secrets("/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "Lock",
                                 g_variant_new("(@ao)", g_variant_new_objv(paths, 1)));
  if (reply) g_variant_unref(reply);
}

bool is_locked(const std::string& collection) {
  GVariant* reply = call_secrets(collection.c_str(), "org.freedesktop.DBus.Properties", "Get",
                                 g_variant_new("(ss)", "org.freedesktop.Secret.Collection", "Locked"));
  // A failed query counts as unlocked, alongside the failure that call_secrets already recorded.
  if (!reply) return false;
  GVariant* value = nullptr;
  // Properties.Get wraps the value in a variant inside a tuple, so it is unpacked in two steps.
  g_variant_get(reply, "(v)", &value);
  bool locked = g_variant_get_boolean(value);
  g_variant_unref(value);
  g_variant_unref(reply);
  return locked;
}

}  // namespace

// Runs under a private D-Bus session with its own keyring (see scripts/test.sh).
TEST(CredentialStoreTest, StoreIsAnUpsertAndGetFindsIt) {
  if (no_service_expected()) GTEST_SKIP();
  CredentialStore store;
  auto missing = store.get("kafka:sasl:never-stored");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, "NOT_FOUND");

  ASSERT_TRUE(store.store("kafka:sasl:c1", "alice@h:9092", "first"));
  // The same key is stored twice and the second value, with a non-ASCII character, must replace
  // the first.
  ASSERT_TRUE(store.store("kafka:sasl:c1", "alice@h:9092", "s3cret ü"));
  ASSERT_TRUE(store.store("kafka:sasl:c2", "bob@h:9092", "other"));
  auto got = store.get("kafka:sasl:c1");
  ASSERT_TRUE(got) << got.error().message;
  EXPECT_EQ(got.value(), "s3cret ü");
  EXPECT_EQ(store.get("kafka:sasl:c2").value(), "other");
}

// A locked keyring is not "nothing stored": reading asks the desktop to
// unlock it, and when it stays locked the answer says so.
TEST(CredentialStoreTest, ALockedKeyringIsUnlockedOnReadOrSaysSo) {
  if (no_service_expected()) GTEST_SKIP();
  CredentialStore store;
  ASSERT_TRUE(store.store("kafka:sasl:locked", "carol@h:9092", "behind the lock"));
  const std::string collection = default_collection();
  ASSERT_FALSE(collection.empty());
  // The prompter has to own its name before the lock, so the unlock prompts that follow reach it.
  StubPrompter prompter;
  lock(collection);
  ASSERT_TRUE(is_locked(collection));

  const std::string locked = "the stored password could not be read: the keyring is locked";
  struct Case {
    const char* key;
    bool unlock;
    int prompts;
    std::string code, message;
  };
  const Case cases[] = {
      {"kafka:sasl:locked", false, 0, "AUTH_ERROR", locked},  // told not to ask
      {"kafka:sasl:locked", true, 1, "AUTH_ERROR", locked},   // the prompt is dismissed
      {"kafka:sasl:never-stored", true, 0, "NOT_FOUND", "No credential stored for kafka:sasl:never-stored"},
  };
  // A null answer makes every unlock prompt in these cases come back dismissed.
  prompt_answer = nullptr;
  for (const Case& c : cases) {
    // For example, the never-stored key with unlock must come back as NOT_FOUND without any
    // prompt, so a missing key is reported without unlocking.
    SCOPED_TRACE(std::string(c.key) + (c.unlock ? " unlock" : " no unlock"));
    prompts_seen = 0;
    auto got = store.get(c.key, c.unlock);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().code, c.code);
    EXPECT_EQ(got.error().message, c.message);
    EXPECT_EQ(prompts_seen, c.prompts);
    // None of the three reads may leave the collection unlocked.
    EXPECT_TRUE(is_locked(collection));
  }

  // The user types the keyring's password into the prompt.
  prompt_answer = "orvane-test";
  prompts_seen = 0;
  // No unlock argument is passed here, and the single expected prompt shows that a plain get asks
  // for an unlock.
  auto got = store.get("kafka:sasl:locked");
  ASSERT_TRUE(got) << got.error().message;
  EXPECT_EQ(got.value(), "behind the lock");
  EXPECT_EQ(prompts_seen, 1);
  EXPECT_FALSE(is_locked(collection));
}

TEST(CredentialStoreTest, NoSecretServiceIsAClearError) {
  if (!no_service_expected()) GTEST_SKIP();
  CredentialStore store;
  auto stored = store.store("kafka:sasl:x", "a@b", "pw");
  ASSERT_FALSE(stored);
  // The failure must not look like a missing entry. Its message must mention the secret service
  // and must not contain the password text.
  EXPECT_NE(stored.error().code, "NOT_FOUND");
  EXPECT_NE(stored.error().message.find("secret service"), std::string::npos) << stored.error().message;
  EXPECT_EQ(stored.error().message.find("pw"), std::string::npos);
  auto got = store.get("kafka:sasl:x");
  ASSERT_FALSE(got);
  EXPECT_NE(got.error().code, "NOT_FOUND");
}
