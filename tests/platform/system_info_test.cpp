/*
 * Checks the Linux system-information code in two ways: pure helpers are run on literal os-release
 * text and machine strings, then a live instance reads a temporary os-release file and reports the
 * product name, host name and user identifier text.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/linux/linux_system_info.h"
#include "support/temp_dir.h"

namespace tarvo {
namespace {

TEST(LinuxSystemInfoTest, ProductNameFromOsRelease) {
  struct Case {
    const char* osRelease;
    const char* name;
  };
  // Each case pairs os-release text with the expected PRETTY_NAME value: double, single or no
  // quotes are stripped, escaped quotes are unescaped, and a file with no PRETTY_NAME, or an empty
  // one, gives an empty string.
  const Case cases[] = {
      {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
       "Debian GNU/Linux 12 (bookworm)"},
      {"PRETTY_NAME='Fedora Linux 40'\n", "Fedora Linux 40"},
      {"PRETTY_NAME=Alpine\n", "Alpine"},
      {"PRETTY_NAME=\"Quote \\\"inside\\\"\"\n", "Quote \"inside\""},
      {"NAME=Debian\n", ""},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LinuxSystemInfo::PrettyName(c.osRelease), c.name) << c.osRelease;

  EXPECT_EQ(LinuxSystemInfo::ProductNameWithWidth("Debian GNU/Linux 12 (bookworm)", true),
            "Debian GNU/Linux 12 (bookworm) (64)");
  EXPECT_EQ(LinuxSystemInfo::ProductNameWithWidth("", false), " (32)");  // unreadable name
  EXPECT_TRUE(LinuxSystemInfo::Is64BitMachine("x86_64"));
  EXPECT_TRUE(LinuxSystemInfo::Is64BitMachine("aarch64"));
  EXPECT_FALSE(LinuxSystemInfo::Is64BitMachine("i686"));
  EXPECT_FALSE(LinuxSystemInfo::Is64BitMachine("armv7l"));
}

TEST(LinuxSystemInfoTest, ReadersOnThisMachine) {
  testing::TempDir dir;
  testing::WriteFile(dir / "os-release", "PRETTY_NAME=\"Test OS 1\"\n");
  LinuxSystemInfo info(dir / "os-release");
  std::string product = info.OsProductName();
  EXPECT_TRUE(product == "Test OS 1 (64)" || product == "Test OS 1 (32)") << product;
  // A missing os-release file still gets the width suffix, so only the leading " (" can be
  // checked.
  EXPECT_EQ(LinuxSystemInfo(dir / "missing").OsProductName().substr(0, 2), " (");
  std::string name = info.ComputerName();
  EXPECT_FALSE(name.empty());
  EXPECT_LE(name.size(), LinuxSystemInfo::kComputerNameLength);
  // The expected text is the fixed prefix followed by the numeric real user id from getuid.
  EXPECT_EQ(info.UserSidText(), "S-1-22-1-" + std::to_string(::getuid()));
}

}  // namespace
}  // namespace tarvo
