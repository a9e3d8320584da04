/*
 * Tests the L2TP system layer: the ProhibitIpSec setting under the RasMan parameters key of the
 * machine settings store, the rule that only the creating write makes that key, and starting the
 * L2TP daemon in the simulated and Linux versions. The xl2tpd daemon wrapper is covered too, with
 * its control file and path length limit. The simulation keeps its data in a MemorySettingsStore
 * that the tests read back directly, and it records each call. The Linux version decides whether
 * the key exists from the xl2tpd and pppd program paths it is given.
 */
#include <gtest/gtest.h>

#include "platform/linux/linux_l2tp_system.h"
#include "platform/sim/memory_settings_store.h"
#include "platform/sim/sim_l2tp_system.h"
#include "support/temp_dir.h"

namespace tarvo {
namespace {

// The value is written to the LocalMachine root, not CurrentUser, as an integer.
TEST(L2tpSystemTest, ProhibitIpSecLivesInTheMachineStoreUnderItsKey) {
  MemorySettingsStore store;
  SimL2tpSystem l2tp(store);
  ASSERT_TRUE(l2tp.OpenRasManParameters());
  EXPECT_FALSE(l2tp.ReadProhibitIpSec()) << "missing at first";
  l2tp.WriteProhibitIpSec(1);
  EXPECT_EQ(l2tp.ReadProhibitIpSec(), 1);
  auto stored =
      store.Read(SettingsRoot::LocalMachine,
                 "SYSTEM\\CurrentControlSet\\Services\\RasMan\\Parameters", "ProhibitIpSec");
  EXPECT_EQ(stored, SettingValue::Integer(1));
  EXPECT_FALSE(store.Read(SettingsRoot::CurrentUser,
                          "SYSTEM\\CurrentControlSet\\Services\\RasMan\\Parameters",
                          "ProhibitIpSec"));

  // A string under the same name makes the read throw RegistryError instead of reporting a missing
  // value.
  store.Write(SettingsRoot::LocalMachine, "SYSTEM\\CurrentControlSet\\Services\\RasMan\\Parameters",
              "ProhibitIpSec", SettingValue::String("1"));
  EXPECT_THROW(l2tp.ReadProhibitIpSec(), RegistryError) << "a value of another type";
}

// With keyPresent false, opening fails and leaves no key behind; only
// WriteProhibitIPSecCreatingKey makes it.
TEST(L2tpSystemTest, TheCheckNeverCreatesTheKeyButThePreparationDoes) {
  MemorySettingsStore store;
  SimL2tpSystem l2tp(store, /*keyPresent=*/false);
  EXPECT_FALSE(l2tp.OpenRasManParameters());
  EXPECT_FALSE(store.KeyExists(SettingsRoot::LocalMachine,
                               "SYSTEM\\CurrentControlSet\\Services\\RasMan\\Parameters"));
  l2tp.WriteProhibitIPSecCreatingKey(1);
  ASSERT_TRUE(l2tp.OpenRasManParameters());
  EXPECT_EQ(l2tp.ReadProhibitIpSec(), 1) << "ProhibitIPSec and ProhibitIpSec are one value";
  // Calls lists every call in order, with the written value in parentheses.
  EXPECT_EQ(l2tp.Calls(),
            (std::vector<std::string>{"OpenRasManParameters", "WriteProhibitIPSecCreatingKey(1)",
                                      "OpenRasManParameters", "ReadProhibitIpSec"}));
}

// The simulated daemon starts on the first call and reports AlreadyRunning afterwards, unless
// SetDaemonStart scripts another outcome.
TEST(L2tpSystemTest, SimulatedDaemonStartsOnceOrFailsAsScripted) {
  MemorySettingsStore store;
  SimL2tpSystem l2tp(store);
  EXPECT_EQ(l2tp.EnsureL2tpDaemonRunning(), L2tpDaemonStart::Started);
  EXPECT_EQ(l2tp.EnsureL2tpDaemonRunning(), L2tpDaemonStart::AlreadyRunning);
  SimL2tpSystem broken(store);
  broken.SetDaemonStart(L2tpDaemonStart::Failed);
  EXPECT_EQ(broken.EnsureL2tpDaemonRunning(), L2tpDaemonStart::Failed);
}

// The key counts as present only when both programs exist, and a missing xl2tpd also makes the
// daemon start fail.
TEST(L2tpSystemTest, OnLinuxTheKeyIsThereWhenTheL2tpProgramsAreInstalled) {
  testing::TempDir dir;
  MemorySettingsStore store;
  {
    LinuxL2tpSystem l2tp(store, dir / "no-xl2tpd", testing::BuildPath("standins/pppd"));
    EXPECT_FALSE(l2tp.OpenRasManParameters());
    EXPECT_EQ(l2tp.EnsureL2tpDaemonRunning(), L2tpDaemonStart::Failed);
  }
  {
    LinuxL2tpSystem l2tp(store, testing::BuildPath("standins/xl2tpd"), dir / "no-pppd");
    EXPECT_FALSE(l2tp.OpenRasManParameters()) << "xl2tpd without the pppd it starts";
  }
  LinuxL2tpSystem l2tp(store, testing::BuildPath("standins/xl2tpd"),
                       testing::BuildPath("standins/pppd"));
  ASSERT_TRUE(l2tp.OpenRasManParameters());
  EXPECT_FALSE(l2tp.ReadProhibitIpSec());
  // Every mode-two dial starts a daemon of its own: nothing runs ahead of it, nothing to wait for.
  EXPECT_EQ(l2tp.EnsureL2tpDaemonRunning(), L2tpDaemonStart::AlreadyRunning);
}

TEST(L2tpSystemTest, DaemonStartsOnceWithItsControlFileAndStops) {
  testing::TempDir dir;
  Xl2tpdDaemon daemon(testing::BuildPath("standins/xl2tpd"), dir / "run");
  EXPECT_EQ(daemon.EnsureRunning(), L2tpDaemonStart::Started);
  EXPECT_EQ(daemon.EnsureRunning(), L2tpDaemonStart::AlreadyRunning);
  EXPECT_TRUE(std::filesystem::exists(daemon.ControlFile()));
  daemon.Stop();
  EXPECT_FALSE(daemon.Running());
}

// xl2tpd keeps file paths in buffers of 100 bytes and cuts longer ones silently: a folder whose
// files would not fit is refused before the daemon starts.
TEST(L2tpSystemTest, DaemonRefusesPathsXl2tpdWouldCut) {
  testing::TempDir dir;
  // The run folder path comes to 101 characters: the temporary directory, a slash and padding
  // filling it up to 100.
  std::string padding(100 - dir.path().native().size(), 'x');
  Xl2tpdDaemon tooLong(testing::BuildPath("standins/xl2tpd"), dir / padding);
  EXPECT_FALSE(tooLong.PathsFit({}));
  EXPECT_EQ(tooLong.EnsureRunning(), L2tpDaemonStart::Failed);
  EXPECT_FALSE(std::filesystem::exists(dir / padding));

  Xl2tpdDaemon fits(testing::BuildPath("standins/xl2tpd"), dir / "run");
  // PathsFit also weighs one extra path: 99 characters fit, 100 do not.
  EXPECT_TRUE(fits.PathsFit(std::string(99, 'a')));
  EXPECT_FALSE(fits.PathsFit(std::string(100, 'a'))) << "the options file xl2tpd hands to pppd";
}

}  // namespace
}  // namespace tarvo
