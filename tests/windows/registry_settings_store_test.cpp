// The registry backend of the settings, on Wine's registry: typed values, the registry's own
// types, both roots, and the registry helper over it. Every key lives under a key of the test's
// own, removed at the end.
#include "platform/windows/registry_settings_store.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "platform/registry.h"

namespace tarvo {
namespace {

// Every key the store creates lives under this path, in whichever hive it writes to.
constexpr char kTestBase[] = "Software\\TarvoTests";

class RegistrySettingsStoreTest : public ::testing::Test {
 protected:
  // Deleting the tree from both hives after each test keeps the runs independent, since the tests
  // write under CurrentUser and LocalMachine.
  ~RegistrySettingsStoreTest() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\TarvoTests");
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\TarvoTests");
  }
  // The store resolves each key path it is given below kTestBase; "k" becomes
  // Software\TarvoTests\k.
  RegistrySettingsStore store{kTestBase};
};

TEST_F(RegistrySettingsStoreTest, TypedValuesRoundTripAndMissingOnesReadAsNothing) {
  // Surrounding backslashes and letter case do not matter: the key made from this path is found
  // again as software\TARVOVPNCLIENT.
  const std::string key = "\\SOFTWARE\\tarvovpnclient\\";
  ASSERT_FALSE(store.KeyExists(SettingsRoot::CurrentUser, key));
  ASSERT_TRUE(store.CreateKey(SettingsRoot::CurrentUser, key));
  EXPECT_TRUE(store.KeyExists(SettingsRoot::CurrentUser, "software\\TARVOVPNCLIENT"));
  // The values cover a non-ASCII string, an empty string, -1, the largest signed 32-bit integer,
  // and binary data with a zero byte and 0xff.
  const SettingValue values[] = {
      SettingValue::String("塔沃加速器"),
      SettingValue::String(""),
      SettingValue::Integer(-1),
      SettingValue::Integer(2147483647),
      SettingValue::Binary(std::string("\0\x01\xff", 3)),
  };
  for (const SettingValue& value : values) {
    store.Write(SettingsRoot::CurrentUser, key, "Value", value);
    // Value names ignore case as well, so VALUE reads what Value wrote. Each write replaces the
    // value before it, leaving a single name.
    EXPECT_EQ(store.Read(SettingsRoot::CurrentUser, key, "VALUE"), value);
  }
  EXPECT_EQ(store.Read(SettingsRoot::CurrentUser, key, "missing"), std::nullopt);
  // A missing value and a missing key both read as nullopt rather than failing.
  EXPECT_EQ(store.Read(SettingsRoot::CurrentUser, "no\\such\\key", "Value"), std::nullopt);
  EXPECT_EQ(store.ValueNames(SettingsRoot::CurrentUser, key), std::vector<std::string>{"Value"});
  store.DeleteValue(SettingsRoot::CurrentUser, key, "value");
  EXPECT_TRUE(store.ValueNames(SettingsRoot::CurrentUser, key).empty());
}

TEST_F(RegistrySettingsStoreTest, ARegistryTypeTheStoreDoesNotUseReadsAsMissing) {
  ASSERT_TRUE(store.CreateKey(SettingsRoot::CurrentUser, "k"));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\TarvoTests\\k", 0, KEY_SET_VALUE, &key),
            ERROR_SUCCESS);
  const ULONGLONG wide = 5;
  // The QWORD is written directly through the Win32 API because the store has no kind for it, so
  // Read must treat it as absent.
  RegSetValueExW(key, L"quad", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&wide), sizeof wide);
  RegCloseKey(key);
  EXPECT_EQ(store.Read(SettingsRoot::CurrentUser, "k", "quad"), std::nullopt);
}

TEST_F(RegistrySettingsStoreTest, WritesNeedTheKeyAndTheRootsAreSeparate) {
  // Write does not create its key: writing under an absent key throws SettingsStoreError.
  EXPECT_THROW(store.Write(SettingsRoot::CurrentUser, "absent", "v", SettingValue::Integer(1)),
               SettingsStoreError);
  ASSERT_TRUE(store.CreateKey(SettingsRoot::LocalMachine, "machine"));
  store.Write(SettingsRoot::LocalMachine, "machine", "v", SettingValue::Integer(7));
  EXPECT_EQ(store.Read(SettingsRoot::LocalMachine, "machine", "v"), SettingValue::Integer(7));
  // A key made under LocalMachine is not visible under CurrentUser.
  EXPECT_FALSE(store.KeyExists(SettingsRoot::CurrentUser, "machine"));
}

TEST_F(RegistrySettingsStoreTest, TheRegistryHelperReadsWhatItWrote) {
  // The Registry helper sits on the store with one fixed root. A value is chosen with SelectValue,
  // then written or read under the open key.
  Registry registry(store, SettingsRoot::CurrentUser);
  ASSERT_TRUE(registry.OpenKey("\\SOFTWARE\\tarvovpnclient", true));
  registry.SelectValue("LocalLockOn");
  registry.WriteStr("2");
  registry.CloseKey();
  // The key is opened again, this time with false, and must still hold what was written before
  // CloseKey.
  ASSERT_TRUE(registry.OpenKey("\\SOFTWARE\\tarvovpnclient", false));
  registry.SelectValue("LocalLockOn");
  EXPECT_EQ(registry.ReadStr(), "2");
}

}  // namespace
}  // namespace tarvo
