// The remembered password under DPAPI: it comes back for the same user, is never stored in the
// clear, and is gone once removed.
#include "platform/windows/dpapi_secret_store.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "platform/windows/registry_settings_store.h"

namespace tarvo {
namespace {

TEST(DpapiSecretStoreTest, StoredProtectedLoadedAndRemoved) {
  RegistrySettingsStore settings("Software\\TarvoTests");
  DpapiSecretStore secrets(settings);
  ASSERT_TRUE(secrets.Available());
  const std::string password = "demo2026 密码";
  ASSERT_TRUE(secrets.Store("demo", password));
  EXPECT_EQ(secrets.Load("demo"), password);

  std::optional<SettingValue> stored =
      settings.Read(SettingsRoot::CurrentUser, kProtectedSecretsKey, "demo");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->kind, SettingValue::Kind::Binary);
  EXPECT_EQ(stored->text.find("demo2026"), std::string::npos);

  // A blob that is not DPAPI's own reads as nothing.
  settings.Write(SettingsRoot::CurrentUser, kProtectedSecretsKey, "forged",
                 SettingValue::Binary("not a protected blob"));
  EXPECT_EQ(secrets.Load("forged"), std::nullopt);

  secrets.Remove("demo");
  EXPECT_EQ(secrets.Load("demo"), std::nullopt);
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\TarvoTests");
}

}  // namespace
}  // namespace tarvo
