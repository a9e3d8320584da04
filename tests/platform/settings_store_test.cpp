#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/linux/file_settings_store.h"
#include "platform/sim/memory_settings_store.h"
#include "support/temp_dir.h"
#include "util/registry.h"

namespace tarvo {
namespace {

using testing::ReadFile;
using testing::TempDir;

// The registry helper behaves the same over both stores.
class RegistryTest : public ::testing::TestWithParam<bool> {
 protected:
  RegistryTest() {
    if (GetParam())
      store_ = std::make_unique<FileSettingsStore>(dir_ / "user.conf", dir_ / "machine.conf");
    else
      store_ = std::make_unique<MemorySettingsStore>();
  }
  TempDir dir_;
  std::unique_ptr<SettingsStore> store_;
};

TEST_P(RegistryTest, TypedValuesAndMissingValues) {
  Registry reg(*store_);
  ASSERT_TRUE(reg.OpenKey("Software\\tarvovpnclient", true));
  reg.SelectValue("savepassword");
  EXPECT_FALSE(reg.ReadBool());  // missing
  reg.WriteBool(true);
  EXPECT_TRUE(reg.ReadBool());
  reg.SelectValue("username");
  EXPECT_EQ(reg.ReadStr(), "");  // missing
  reg.WriteStr("张三 = [x]\nnext");
  EXPECT_EQ(reg.ReadStr(), "张三 = [x]\nnext");
  EXPECT_TRUE(reg.ValueExists("USERNAME"));
  EXPECT_FALSE(reg.ValueExists("password"));

  Registry again(*store_);
  ASSERT_TRUE(again.OpenKey("\\software\\TarvoVpnClient", false));  // leading backslash, other case
  again.SelectValue("UserName");
  EXPECT_EQ(again.ReadStr(), "张三 = [x]\nnext");
}

TEST_P(RegistryTest, WrongTypesAndWritesWithoutAKeyRaise) {
  Registry reg(*store_);
  reg.SelectValue("x");
  EXPECT_THROW(reg.WriteStr("no key open"), RegistryError);
  EXPECT_FALSE(reg.OpenKey("Software\\missing", false));
  EXPECT_THROW(reg.WriteBool(true), RegistryError);
  ASSERT_TRUE(reg.OpenKey("Software\\tarvovpnclient", true));
  reg.SelectValue("savelang");
  reg.WriteStr("1");
  EXPECT_THROW(reg.ReadBool(), RegistryError);
  reg.SelectValue("taskmincheck");
  reg.WriteBool(false);
  EXPECT_THROW(reg.ReadStr(), RegistryError);
}

TEST_P(RegistryTest, RootsAreSeparate) {
  Registry reg(*store_);
  reg.SetRoot(SettingsRoot::LocalMachine);
  ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\tarvovpnclient", true));
  reg.SelectValue("AREACombobox2");
  reg.WriteStr("2");
  reg.SetRoot(SettingsRoot::CurrentUser);
  EXPECT_FALSE(reg.OpenKey("SOFTWARE\\tarvovpnclient", false));
  reg.SetRoot(SettingsRoot::LocalMachine);
  ASSERT_TRUE(reg.OpenKey("SOFTWARE", false));  // a parent key exists too
  ASSERT_TRUE(reg.OpenKey("software\\tarvovpnclient", false));
  reg.SelectValue("areacombobox2");
  EXPECT_EQ(reg.ReadStr(), "2");
}

INSTANTIATE_TEST_SUITE_P(Stores, RegistryTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "File" : "Memory"; });

TEST(FileSettingsStoreTest, FilesAreOwnerOnlyAndSurviveReopening) {
  TempDir dir;
  {
    FileSettingsStore store(dir / "u" / "user.conf", dir / "m" / "machine.conf");
    store.CreateKey(SettingsRoot::CurrentUser, "Software\\tarvovpnclient");
    store.Write(SettingsRoot::CurrentUser, "Software\\tarvovpnclient", "bin", SettingValue::Binary(std::string("\0\1\xff", 3)));
  }
  FileSettingsStore reopened(dir / "u" / "user.conf", dir / "m" / "machine.conf");
  EXPECT_EQ(reopened.Read(SettingsRoot::CurrentUser, "software\\tarvovpnclient", "BIN"),
            SettingValue::Binary(std::string("\0\1\xff", 3)));
  auto perms = std::filesystem::status(dir / "u" / "user.conf").permissions();
  EXPECT_EQ(perms & std::filesystem::perms::group_all, std::filesystem::perms::none);
  EXPECT_EQ(perms & std::filesystem::perms::others_all, std::filesystem::perms::none);
  EXPECT_FALSE(std::filesystem::exists(dir / "m" / "machine.conf"));
}

TEST(FileSettingsStoreTest, ACrashDuringAWriteLeavesTheOldOrTheNewFile) {
  TempDir dir;
  auto file = dir / "user.conf";
  FileSettingsStore store(file, dir / "machine.conf");
  store.CreateKey(SettingsRoot::CurrentUser, "k");
  store.Write(SettingsRoot::CurrentUser, "k", "v", SettingValue::String("old"));
  // Children write big values and are killed at random moments of their writes.
  for (int round = 0; round < 20; ++round) {
    pid_t child = ::fork();
    if (child == 0) {
      FileSettingsStore writer(file, dir / "machine.conf");
      for (int i = 0;; ++i) writer.Write(SettingsRoot::CurrentUser, "k", "v", SettingValue::String(std::string(200000, 'a' + i % 26)));
    }
    ::usleep(2000 + round * 700);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    auto value = store.Read(SettingsRoot::CurrentUser, "k", "v");
    ASSERT_TRUE(value.has_value()) << "round " << round;
    EXPECT_TRUE(value->text == "old" || value->text.size() == 200000u);
  }
}

TEST(FileSettingsStoreTest, AWriteThatCannotBeDoneRaises) {
  TempDir dir;
  testing::WriteFile(dir / "not-a-folder", "x");  // the store's folder cannot be made, even by root
  FileSettingsStore store(dir / "not-a-folder" / "user.conf", dir / "machine.conf");
  EXPECT_THROW(store.Write(SettingsRoot::CurrentUser, "k", "v", SettingValue::String("x")), SettingsStoreError);
  Registry reg(store);
  EXPECT_FALSE(reg.OpenKey("k", true));
  EXPECT_EQ(testing::ReadFile(dir / "not-a-folder"), "x");
}

}  // namespace
}  // namespace tarvo
