// L2TP readiness in the registry (a test key of its own) and through the service manager.
#include "platform/windows/windows_l2tp_system.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "platform/windows/registry_settings_store.h"
#include "wine.h"

namespace tarvo {
namespace {

constexpr char kTestBase[] = "Software\\TarvoL2tpTests";

class WindowsL2tpSystemTest : public ::testing::Test {
 protected:
  ~WindowsL2tpSystemTest() override { RegDeleteTreeA(HKEY_LOCAL_MACHINE, kTestBase); }
  RegistrySettingsStore store{kTestBase};
  WindowsL2tpSystem l2tp{store};
};

TEST_F(WindowsL2tpSystemTest, TheValueNeedsTheKeyAndIsWrittenWhereItIsRead) {
  EXPECT_FALSE(l2tp.OpenRasManParameters());  // no RAS manager key yet
  l2tp.WriteProhibitIPSecCreatingKey(1);
  ASSERT_TRUE(l2tp.OpenRasManParameters());
  EXPECT_EQ(l2tp.ReadProhibitIpSec(), 1);  // the value names differ in case only
  l2tp.WriteProhibitIpSec(0);
  EXPECT_EQ(l2tp.ReadProhibitIpSec(), 0);
  l2tp.CloseRasManParameters();
  EXPECT_EQ(l2tp.ReadProhibitIpSec(), std::nullopt);
}

TEST_F(WindowsL2tpSystemTest, AMissingRasManagerServiceFails) {
  if (!testing::UnderWine()) GTEST_SKIP() << "a Windows machine has the RAS manager";
  EXPECT_EQ(l2tp.EnsureL2tpDaemonRunning(), L2tpDaemonStart::Failed);
}

}  // namespace
}  // namespace tarvo
