#include <gtest/gtest.h>

#include <cstdlib>

#include "shell/credentials.h"

using orvane::shell::CredentialStore;

namespace {

bool no_service_expected() { return std::getenv("ORVANE_EXPECT_NO_SECRET_SERVICE") != nullptr; }

}  // namespace

// Runs under a private D-Bus session with its own keyring (see scripts/test.sh).
TEST(CredentialStoreTest, StoreIsAnUpsertAndGetFindsIt) {
  if (no_service_expected()) GTEST_SKIP();
  CredentialStore store;
  auto missing = store.get("kafka:sasl:never-stored");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, "NOT_FOUND");

  ASSERT_TRUE(store.store("kafka:sasl:c1", "alice@h:9092", "first"));
  ASSERT_TRUE(store.store("kafka:sasl:c1", "alice@h:9092", "s3cret ü"));
  ASSERT_TRUE(store.store("kafka:sasl:c2", "bob@h:9092", "other"));
  auto got = store.get("kafka:sasl:c1");
  ASSERT_TRUE(got) << got.error().message;
  EXPECT_EQ(got.value(), "s3cret ü");
  EXPECT_EQ(store.get("kafka:sasl:c2").value(), "other");
}

TEST(CredentialStoreTest, NoSecretServiceIsAClearError) {
  if (!no_service_expected()) GTEST_SKIP();
  CredentialStore store;
  auto stored = store.store("kafka:sasl:x", "a@b", "pw");
  ASSERT_FALSE(stored);
  EXPECT_NE(stored.error().code, "NOT_FOUND");
  EXPECT_NE(stored.error().message.find("secret service"), std::string::npos) << stored.error().message;
  EXPECT_EQ(stored.error().message.find("pw"), std::string::npos);
  auto got = store.get("kafka:sasl:x");
  ASSERT_FALSE(got);
  EXPECT_NE(got.error().code, "NOT_FOUND");
}
