#include "vpn/ip_change_hotkey.h"

#include <gtest/gtest.h>

#include "platform/sim/sim_hotkeys.h"
#include "platform/sim/virtual_scheduler.h"

namespace tarvo {
namespace {

class IpChangeHotkeyTest : public ::testing::Test {
 protected:
  IpChangeHotkeyTest() {
    hotkey.SetOneChangeLine([this] { ++ip_changes; });
  }

  // The user presses `key`; the press reaches the main thread's queue.
  bool Press(VirtualKey key) {
    bool registered = hotkeys.Press(key);
    scheduler.RunPosted();
    return registered;
  }

  VirtualScheduler scheduler;
  SimHotkeys hotkeys{scheduler};
  Session session;
  IpChangeHotkey hotkey{session, &hotkeys};
  int ip_changes = 0;
};

TEST(HotkeyNames, TheNineNamesAndNothingElse) {
  struct Case {
    const char* name;
    std::optional<VirtualKey> key;
  } cases[] = {
      {"F6", VirtualKey::F6},   {"F7", VirtualKey::F7},     {"F8", VirtualKey::F8},
      {"F9", VirtualKey::F9},   {"F10", VirtualKey::F10},   {"F11", VirtualKey::F11},
      {"F12", VirtualKey::F12}, {"HOME", VirtualKey::Home}, {"END", VirtualKey::End},
      {"F5", std::nullopt},     {"f6", std::nullopt},       {"Home", std::nullopt},
      {"", std::nullopt},       {"F6 ", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HotkeyByName(c.name), c.key);
    if (c.key) {
      EXPECT_EQ(HotkeyName(*c.key), c.name);
    }
  }
  // The virtual-key codes of the keys.
  EXPECT_EQ(static_cast<int>(VirtualKey::F6), 0x75);
  EXPECT_EQ(static_cast<int>(VirtualKey::F12), 0x7B);
  EXPECT_EQ(static_cast<int>(VirtualKey::Home), 0x24);
  EXPECT_EQ(static_cast<int>(VirtualKey::End), 0x23);
}

TEST_F(IpChangeHotkeyTest, RegistrationUnderTheAtomIdPressAndRelease) {
  hotkeys.AddAtom("SomeoneElse");  // an atom held before: "MyHotKey" gets the next one
  hotkey.ApplyHotKey(VirtualKey::F9);
  ASSERT_EQ(hotkeys.FindAtom(kHotkeyAtomName), 0xC001);
  EXPECT_EQ(session.hotkeyId, 1);
  EXPECT_EQ(hotkeys.Log(), std::vector<std::string>{"register 1 F9"});

  EXPECT_FALSE(Press(VirtualKey::F10));
  EXPECT_TRUE(Press(VirtualKey::F9));
  EXPECT_EQ(ip_changes, 1);
  EXPECT_TRUE(Press(VirtualKey::F9));  // the rate limit belongs to the IP change itself
  EXPECT_EQ(ip_changes, 2);

  hotkey.ReleaseHotkey();
  EXPECT_EQ(hotkeys.Log().back(), "unregister 1");
  EXPECT_EQ(hotkeys.FindAtom(kHotkeyAtomName), std::nullopt);
  EXPECT_EQ(hotkeys.FindAtom("SomeoneElse"), 0xC000);
  EXPECT_FALSE(Press(VirtualKey::F9));
  EXPECT_EQ(ip_changes, 2);

  // Released twice (switched off in the settings, then the exit): nothing breaks.
  hotkey.ReleaseHotkey();
  EXPECT_EQ(hotkeys.Log().back(), "unregister 1 failed");
}

TEST_F(IpChangeHotkeyTest, RegisteringAgainKeepsOneKeyUnderTheId) {
  // Each opening of the settings window registers again; the atom counts every add.
  hotkey.ApplyHotKey(VirtualKey::F9);
  hotkey.ApplyHotKey(VirtualKey::F9);
  const int id = session.hotkeyId;
  hotkey.ApplyHotKey(VirtualKey::Home);  // the user chose another key
  EXPECT_EQ(session.hotkeyId, id);
  EXPECT_FALSE(Press(VirtualKey::F9));
  EXPECT_TRUE(Press(VirtualKey::Home));
  EXPECT_EQ(ip_changes, 1);

  hotkey.ReleaseHotkey();
  EXPECT_FALSE(Press(VirtualKey::Home));
  // Two adds are still held; the id stays the same for the next registration.
  EXPECT_EQ(hotkeys.FindAtom(kHotkeyAtomName), kStringAtomBase + id);
}

TEST_F(IpChangeHotkeyTest, KeyHeldByAnotherProgramIsIgnored) {
  hotkeys.HoldElsewhere(VirtualKey::F12);
  hotkey.ApplyHotKey(VirtualKey::F12);
  EXPECT_EQ(hotkeys.Log(), std::vector<std::string>{"register 0 F12 failed"});
  EXPECT_FALSE(Press(VirtualKey::F12));
  EXPECT_EQ(ip_changes, 0);
}

TEST_F(IpChangeHotkeyTest, PressesStopWithTheirListener) {
  hotkey.ApplyHotKey(VirtualKey::End);
  hotkeys.Press(VirtualKey::End);  // on its way to the main thread
  {
    IpChangeHotkey replacement(session, &hotkeys);  // takes the presses over, then goes away
  }
  scheduler.RunPosted();
  EXPECT_EQ(ip_changes, 0);

  // A backend that goes away with a press still queued.
  {
    SimHotkeys gone(scheduler);
    gone.Listen([this](int) { ++ip_changes; });
    gone.Register(0, VirtualKey::F7);
    gone.Press(VirtualKey::F7);
  }
  scheduler.RunPosted();
  EXPECT_EQ(ip_changes, 0);

  // No IP change supplied yet: a press does nothing.
  IpChangeHotkey without_engine(session, &hotkeys);
  EXPECT_TRUE(Press(VirtualKey::End));
}

TEST_F(IpChangeHotkeyTest, AvailabilityFollowsTheBackend) {
  EXPECT_TRUE(hotkey.Available());
  hotkeys.SetAvailable(false);
  EXPECT_FALSE(hotkey.Available());

  IpChangeHotkey none(session, nullptr);
  EXPECT_FALSE(none.Available());
  none.ApplyHotKey(VirtualKey::F6);  // safe without a backend
  none.ReleaseHotkey();
}

TEST(StringAtoms, CountReferencesAndReuseFreedNumbers) {
  VirtualScheduler scheduler;
  SimHotkeys atoms(scheduler);
  EXPECT_EQ(atoms.AddAtom("a"), 0xC000);
  EXPECT_EQ(atoms.AddAtom("b"), 0xC001);
  EXPECT_EQ(atoms.AddAtom("a"), 0xC000);
  EXPECT_TRUE(atoms.DeleteAtom("a"));
  EXPECT_EQ(atoms.FindAtom("a"), 0xC000);  // one reference left
  EXPECT_TRUE(atoms.DeleteAtom("a"));
  EXPECT_EQ(atoms.FindAtom("a"), std::nullopt);
  EXPECT_FALSE(atoms.DeleteAtom("a"));
  EXPECT_EQ(atoms.AddAtom("c"), 0xC000);  // the freed number comes back
}

}  // namespace
}  // namespace tarvo
