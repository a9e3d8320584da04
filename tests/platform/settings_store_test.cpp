/*
 * Checks the settings stores and the Registry helper over them. A parameterised suite runs the
 * same Registry cases against a MemorySettingsStore and against a FileSettingsStore kept in a
 * temporary folder. A second suite covers what only the file store does. Registry use always goes
 * OpenKey, then SelectValue, then a typed read or write, since a write with no key open raises
 * RegistryError. The file cases look at the files themselves: their permissions, what survives a
 * reopen, a writer killed mid-write, paths that cannot be read or created, two concurrent writers
 * and links planted beside the file.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <thread>

#include "platform/linux/file_settings_store.h"
#include "platform/registry.h"
#include "platform/sim/memory_settings_store.h"
#include "support/temp_dir.h"

namespace tarvo {
namespace {

using testing::ReadFile;
using testing::TempDir;

// The registry helper behaves the same over both stores.
class RegistryTest : public ::testing::TestWithParam<bool> {
 protected:
  // Parameter true builds a FileSettingsStore whose user and machine files sit in dir_; false
  // builds a MemorySettingsStore, so each TEST_P case runs once per store.
  RegistryTest() {
    if (GetParam())
      store_ = std::make_unique<FileSettingsStore>(dir_ / "user.conf", dir_ / "machine.conf");
    else
      store_ = std::make_unique<MemorySettingsStore>();
  }
  TempDir dir_;
  // Declared after dir_, so it is destroyed before dir_, as members are destroyed in reverse order
  // of declaration.
  std::unique_ptr<SettingsStore> store_;
};

TEST_P(RegistryTest, TypedValuesAndMissingValues) {
  Registry reg(*store_);
  ASSERT_TRUE(reg.OpenKey("Software\\tarvovpnclient", true));
  reg.SelectValue("savepassword");
  // A value that was never written reads as false here and as an empty string below, rather than
  // raising.
  EXPECT_FALSE(reg.ReadBool());  // missing
  reg.WriteBool(true);
  EXPECT_TRUE(reg.ReadBool());
  reg.SelectValue("username");
  EXPECT_EQ(reg.ReadStr(), "");  // missing
  // The text mixes non-ASCII characters, '=', brackets and a newline, all of which must come back
  // unchanged from either store.
  reg.WriteStr("张三 = [x]\nnext");
  EXPECT_EQ(reg.ReadStr(), "张三 = [x]\nnext");
  // Value names match without regard to case.
  EXPECT_TRUE(reg.ValueExists("USERNAME"));
  EXPECT_FALSE(reg.ValueExists("password"));

  // A second Registry over the same store sees the value, so the value lives in the store and not
  // in the Registry object. Key paths also match with another case and a leading backslash.
  Registry again(*store_);
  ASSERT_TRUE(again.OpenKey("\\software\\TarvoVpnClient", false));  // leading backslash, other case
  again.SelectValue("UserName");
  EXPECT_EQ(again.ReadStr(), "张三 = [x]\nnext");
}

TEST_P(RegistryTest, WrongTypesAndWritesWithoutAKeyRaise) {
  Registry reg(*store_);
  reg.SelectValue("x");
  // No key has been opened yet, so there is nowhere to write.
  EXPECT_THROW(reg.WriteStr("no key open"), RegistryError);
  EXPECT_FALSE(reg.OpenKey("Software\\missing", false));
  // The open above failed with create false, which leaves no key selected, so this write raises
  // too.
  EXPECT_THROW(reg.WriteBool(true), RegistryError);
  ASSERT_TRUE(reg.OpenKey("Software\\tarvovpnclient", true));
  reg.SelectValue("savelang");
  reg.WriteStr("1");
  // Types are not converted: the string "1" does not read as a bool, and further down a bool does
  // not read as a string.
  EXPECT_THROW(reg.ReadBool(), RegistryError);
  reg.SelectValue("taskmincheck");
  reg.WriteBool(false);
  EXPECT_THROW(reg.ReadStr(), RegistryError);
}

TEST_P(RegistryTest, RootsAreSeparate) {
  Registry reg(*store_);
  reg.SetRoot(SettingsRoot::LocalMachine);
  // Created under LocalMachine only; the same path under CurrentUser must not exist.
  ASSERT_TRUE(reg.OpenKey("\\SOFTWARE\\tarvovpnclient", true));
  reg.SelectValue("AREACombobox2");
  reg.WriteStr("2");
  reg.SetRoot(SettingsRoot::CurrentUser);
  EXPECT_FALSE(reg.OpenKey("SOFTWARE\\tarvovpnclient", false));
  reg.SetRoot(SettingsRoot::LocalMachine);
  // Creating the nested key also made its parent.
  ASSERT_TRUE(reg.OpenKey("SOFTWARE", false));  // a parent key exists too
  ASSERT_TRUE(reg.OpenKey("software\\tarvovpnclient", false));
  reg.SelectValue("areacombobox2");
  EXPECT_EQ(reg.ReadStr(), "2");
}

// Runs every RegistryTest case with false (Memory) and true (File); the lambda gives each instance
// its name.
INSTANTIATE_TEST_SUITE_P(Stores, RegistryTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "File" : "Memory"; });

TEST(FileSettingsStoreTest, FilesAreOwnerOnlyAndSurviveReopening) {
  TempDir dir;
  {
    // The folders u and m do not exist yet, so the store has to create the user file's folder on
    // the first change.
    FileSettingsStore store(dir / "u" / "user.conf", dir / "m" / "machine.conf");
    store.CreateKey(SettingsRoot::CurrentUser, "Software\\tarvovpnclient");
    // The binary value holds a NUL and a 0xff byte, which must pass through the file unchanged.
    store.Write(SettingsRoot::CurrentUser, "Software\\tarvovpnclient", "bin",
                SettingValue::Binary(std::string("\0\1\xff", 3)));
  }
  // A fresh store over the same paths reads what the first store wrote before it went out of
  // scope. Key and value names are matched without regard to case.
  FileSettingsStore reopened(dir / "u" / "user.conf", dir / "m" / "machine.conf");
  EXPECT_EQ(reopened.Read(SettingsRoot::CurrentUser, "software\\tarvovpnclient", "BIN"),
            SettingValue::Binary(std::string("\0\1\xff", 3)));
  auto perms = std::filesystem::status(dir / "u" / "user.conf").permissions();
  // Neither group nor others get any permission bit on the user file.
  EXPECT_EQ(perms & std::filesystem::perms::group_all, std::filesystem::perms::none);
  EXPECT_EQ(perms & std::filesystem::perms::others_all, std::filesystem::perms::none);
  // Nothing was written under LocalMachine, so the machine file is never created.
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
    // The child never leaves its loop on its own and ends only by the SIGKILL below. Each value it
    // writes is 200000 copies of a single letter.
    pid_t child = ::fork();
    if (child == 0) {
      FileSettingsStore writer(file, dir / "machine.conf");
      for (int i = 0;; ++i)
        writer.Write(SettingsRoot::CurrentUser, "k", "v",
                     SettingValue::String(std::string(200000, 'a' + i % 26)));
    }
    ::usleep(2000 + round * 700);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The kill comes 2000 + round * 700 microseconds in, from 2 ms in round 0 to 15.3 ms in round
    // 19, so rounds stop the child at different points of a write. Whatever the point, the value
    // must be whole: either the first "old" or a full 200000 characters, never cut short.
    auto value = store.Read(SettingsRoot::CurrentUser, "k", "v");
    ASSERT_TRUE(value.has_value()) << "round " << round;
    EXPECT_TRUE(value->text == "old" || value->text.size() == 200000u);
  }
}

TEST(FileSettingsStoreTest, AWriteThatCannotBeDoneRaises) {
  TempDir dir;
  // A plain file takes the name the store needs for its folder, so creating that folder fails
  // whatever the permissions.
  testing::WriteFile(dir / "not-a-folder", "x");  // the store's folder cannot be made, even by root
  FileSettingsStore store(dir / "not-a-folder" / "user.conf", dir / "machine.conf");
  EXPECT_THROW(store.Write(SettingsRoot::CurrentUser, "k", "v", SettingValue::String("x")),
               SettingsStoreError);
  Registry reg(store);
  // Through Registry the same failure shows as OpenKey returning false instead of an exception.
  EXPECT_FALSE(reg.OpenKey("k", true));
  // The failed write left the blocking file's contents as they were.
  EXPECT_EQ(testing::ReadFile(dir / "not-a-folder"), "x");
}

// A settings file that exists but cannot be read is never replaced: a change is refused with
// its name, and reading it gives no values.
TEST(FileSettingsStoreTest, AnUnreadableFileIsRefusedByNameAndLeftAsItIs) {
  TempDir dir;
  const auto folderAsFile = dir / "folder" / "user.conf";
  // user.conf is made a directory with something inside it, so the path exists but cannot be read
  // as a file.
  std::filesystem::create_directories(folderAsFile / "inside");
  {
    FileSettingsStore store(folderAsFile, dir / "machine.conf");
    // An unreadable file reads as no value rather than raising.
    EXPECT_FALSE(store.Read(SettingsRoot::CurrentUser, "k", "v").has_value());
    for (auto change : std::vector<std::function<void()>>{
             [&] { store.Write(SettingsRoot::CurrentUser, "k", "v", SettingValue::String("x")); },
             [&] { store.DeleteValue(SettingsRoot::CurrentUser, "k", "v"); },
             [&] { store.CreateKey(SettingsRoot::CurrentUser, "k"); }}) {
      try {
        // Each change must raise SettingsStoreError with the path in its message; reaching the
        // next line means it went through instead.
        change();
        ADD_FAILURE() << "the change went through";
      } catch (const SettingsStoreError& e) {
        EXPECT_NE(std::string(e.what()).find(folderAsFile.string()), std::string::npos) << e.what();
      }
    }
    // After all three refusals the directory standing in the file's place still holds its
    // contents.
    EXPECT_TRUE(std::filesystem::is_directory(folderAsFile / "inside"));
  }

  // A file a run as root left behind, seen by the user who runs the client.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to leave a file another user cannot read";
  const auto rootsFile = dir / "user.conf";
  {
    FileSettingsStore root(rootsFile, dir / "machine.conf");
    root.CreateKey(SettingsRoot::CurrentUser, "k");
    root.Write(SettingsRoot::CurrentUser, "k", "v", SettingValue::String("kept"));
  }
  // The folder becomes 755: other users can enter and list it but cannot create files in it. The
  // file root wrote keeps the owner-only mode checked in FilesAreOwnerOnlyAndSurviveReopening.
  std::filesystem::permissions(
      dir.path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                      std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                      std::filesystem::perms::others_exec);
  const std::string before = ReadFile(rootsFile);
  pid_t child = ::fork();
  if (child == 0) {
    // The group is set before the user, since once setuid drops root the process can no longer
    // change its group. Exit 3 means either call failed.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    FileSettingsStore user(rootsFile, dir / "machine.conf");
    // Exit 0 means the write raised and named the file, 2 that it raised without the name, and 1
    // that it went through.
    try {
      user.Write(SettingsRoot::CurrentUser, "k", "v", SettingValue::String("lost"));
    } catch (const SettingsStoreError& e) {
      ::_exit(std::string(e.what()).find(rootsFile.string()) != std::string::npos ? 0 : 2);
    }
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // The root-owned file is byte for byte as before, so the refused write did not replace it.
  EXPECT_EQ(ReadFile(rootsFile), before);
}

// The windows and the command line change the same file: neither loses the other's values.
TEST(FileSettingsStoreTest, TwoWritersKeepEachOthersValues) {
  TempDir dir;
  const auto file = dir / "user.conf";
  constexpr int kValuesEach = 60;
  // A temporary store creates the key once up front, so both writers only add values to it.
  FileSettingsStore(file, dir / "machine.conf").CreateKey(SettingsRoot::CurrentUser, "k");
  auto writer = [&](const std::string& prefix) {
    FileSettingsStore store(file, dir / "machine.conf");  // a store of its own, as another process
    for (int i = 0; i < kValuesEach; ++i)
      store.Write(SettingsRoot::CurrentUser, "k", prefix + std::to_string(i),
                  SettingValue::Integer(i));
  };
  // Each store opens the lock file for itself, as two processes would.
  std::thread windows(writer, "window");
  std::thread commandLine(writer, "cli");
  windows.join();
  commandLine.join();
  FileSettingsStore reader(file, dir / "machine.conf");
  // Each writer adds 60 names with its own prefix, so all 120 remain only if no write replaced the
  // file with a copy missing the other writer's values.
  EXPECT_EQ(reader.ValueNames(SettingsRoot::CurrentUser, "k").size(), 2u * kValuesEach);
}

// The temporary file of a write never follows a link planted beside the settings file.
TEST(FileSettingsStoreTest, ALinkBesideTheFileIsNeverWrittenThrough) {
  TempDir dir;
  const auto file = dir / "user.conf";
  const auto target = dir / "elsewhere";
  testing::WriteFile(target, "untouched");
  // Links named like possible temporary or lock files of user.conf all point at target, so a store
  // that opened any of them in place would write into target.
  for (const char* name : {"user.conf.tmp", "user.conf.lock.tmp"})
    std::filesystem::create_symlink(target, dir / name);
  // This name carries the pid of this very process, the one that does the write below.
  std::filesystem::create_symlink(target, dir / ("user.conf.tmp." + std::to_string(::getpid())));
  FileSettingsStore store(file, dir / "machine.conf");
  store.CreateKey(SettingsRoot::CurrentUser, "k");
  store.Write(SettingsRoot::CurrentUser, "k", "v", SettingValue::String("x"));
  // target keeps its contents and user.conf ends up a real file, not one of the links.
  EXPECT_EQ(ReadFile(target), "untouched");
  EXPECT_FALSE(std::filesystem::is_symlink(file));
}

}  // namespace
}  // namespace tarvo
