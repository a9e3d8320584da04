// Global hot keys through RegisterHotKey on the backend's message-only window: registrations,
// a key held by another window, and presses reaching the main thread as their ids.
#include "platform/windows/windows_hotkeys.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "platform/linux/event_loop_scheduler.h"

namespace tarvo {
namespace {

class WindowsHotkeysTest : public ::testing::Test {
 protected:
  // Runs the main loop until `count` presses arrived or two seconds passed.
  void WaitForPresses(std::size_t count) {
    const uint64_t until = scheduler.TickMs() + 2000;
    scheduler.RunUntil([&] { return presses.size() >= count || scheduler.TickMs() > until; }, 20);
  }

  EventLoopScheduler scheduler;
  WindowsHotkeys hotkeys{scheduler};
  std::vector<int> presses;
};

TEST_F(WindowsHotkeysTest, OneKeyPerIdAndOnlyRegisteredIdsGoBack) {
  ASSERT_TRUE(hotkeys.Available());
  EXPECT_TRUE(hotkeys.Register(1, VirtualKey::F9));
  EXPECT_TRUE(hotkeys.Register(1, VirtualKey::F10));  // F9 is given up first
  EXPECT_TRUE(hotkeys.Register(2, VirtualKey::F9));   // so F9 is free again
  EXPECT_TRUE(hotkeys.Unregister(1));
  EXPECT_FALSE(hotkeys.Unregister(1));
  EXPECT_FALSE(hotkeys.Unregister(7));
  EXPECT_FALSE(hotkeys.Register(-1, VirtualKey::F6));
  EXPECT_FALSE(hotkeys.Register(0xC000, VirtualKey::F6));  // a shared library's range
  EXPECT_TRUE(hotkeys.Unregister(2));
}

TEST_F(WindowsHotkeysTest, AKeyHeldByAnotherWindowCannotBeTaken) {
  ASSERT_TRUE(hotkeys.Register(3, VirtualKey::F11));
  {
    WindowsHotkeys other(scheduler);
    EXPECT_FALSE(other.Register(3, VirtualKey::F11));
    EXPECT_TRUE(other.Register(3, VirtualKey::F12));
  }  // the other one gives F12 up as it goes
  EXPECT_TRUE(hotkeys.Register(4, VirtualKey::F12));
}

TEST_F(WindowsHotkeysTest, PressesReachTheMainThreadAsTheirIds) {
  hotkeys.Listen([&](int id) { presses.push_back(id); });
  ASSERT_TRUE(hotkeys.Register(5, VirtualKey::Home));
  HWND window = FindWindowExW(HWND_MESSAGE, nullptr, WindowsHotkeys::WindowClassName(), nullptr);
  ASSERT_NE(window, nullptr);
  // The system's WM_HOTKEY for the key, as a press would bring it.
  PostMessageW(window, WM_HOTKEY, 5, MAKELPARAM(0, VK_HOME));
  WaitForPresses(1);
  EXPECT_EQ(presses, std::vector<int>{5});

  hotkeys.Listen({});  // no handler: presses are dropped, also those on their way
  PostMessageW(window, WM_HOTKEY, 5, MAKELPARAM(0, VK_HOME));
  scheduler.WaitPumping(200);
  EXPECT_EQ(presses, std::vector<int>{5});
}

}  // namespace
}  // namespace tarvo
