/*
 * Drives X11 hotkey registration against a private virtual X server, with a fake keyboard that
 * injects key taps; each test is skipped when no server can be started. The fixture's listener
 * records each press id and the thread it ran on. Presses reach the listener only when the test
 * thread runs the scheduler's posted work, so every wait loops on sleeping and calling RunPosted
 * until a deadline. The tests cover the IP-change hotkey wiring, independence from lock keys,
 * unregistering and replacing, keys held by another client, a display that goes away, and no
 * display at all.
 */
#include "platform/linux/x11_hotkeys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/sim/virtual_scheduler.h"
#include "support/x_display.h"
#include "vpn/ip_change_hotkey.h"

namespace tarvo {
namespace {

using namespace std::chrono_literals;
using testing::FakeKeyboard;
using testing::XvfbServer;

// Upper bound for every wait loop; once it passes, the check after the loop fails instead of the
// test hanging.
constexpr auto kPressTimeout = 5s;

class X11HotkeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    server = XvfbServer::Start(&why);
    // GTEST_SKIP in SetUp skips the test body rather than failing it, and why carries the reason
    // for the skip.
    if (!server) GTEST_SKIP() << why;
    keyboard = std::make_unique<FakeKeyboard>(server->Display());
    ASSERT_TRUE(keyboard->Ready()) << "no XTEST on " << server->Display();
    hotkeys = std::make_unique<X11Hotkeys>(scheduler, server->Display());
    ASSERT_TRUE(hotkeys->Available());
    // Recording the thread lets tests assert that presses are delivered on the thread that calls
    // RunPosted, not on a reader thread.
    hotkeys->Listen([this](int id) {
      presses.push_back(id);
      press_threads.push_back(std::this_thread::get_id());
    });
  }

  // Runs the main thread's posted work until `count` presses have arrived or the time is up.
  bool WaitForPresses(std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + kPressTimeout;
    while (presses.size() < count && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(5ms);
      scheduler.RunPosted();
    }
    return presses.size() >= count;
  }

  VirtualScheduler scheduler;
  std::unique_ptr<XvfbServer> server;
  std::unique_ptr<FakeKeyboard> keyboard;
  std::unique_ptr<X11Hotkeys> hotkeys;
  std::vector<int> presses;
  std::vector<std::thread::id> press_threads;
};

TEST_F(X11HotkeysTest, PressOfTheIpChangeKeyRunsTheIpChangeOnTheMainThread) {
  Session session;
  IpChangeHotkey hotkey(session, hotkeys.get());
  std::vector<std::thread::id> ip_change_threads;
  hotkey.SetOneChangeLine([&] { ip_change_threads.push_back(std::this_thread::get_id()); });

  hotkey.ApplyHotKey(VirtualKey::F9);
  keyboard->Tap(testing::kKeysymF10);  // not the hot key
  keyboard->Tap(testing::kKeysymF9);
  const auto deadline = std::chrono::steady_clock::now() + kPressTimeout;
  // The loop ends at the first IP change or at the deadline; the size check then expects exactly
  // one.
  while (ip_change_threads.empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
    scheduler.RunPosted();
  }
  ASSERT_EQ(ip_change_threads.size(), 1u);
  EXPECT_EQ(ip_change_threads[0], std::this_thread::get_id());

  // Released: the key is the desktop's again, and another program can take it.
  hotkey.ReleaseHotkey();
  EXPECT_TRUE(keyboard->GrabKey(testing::kKeysymF9));
}

TEST_F(X11HotkeysTest, TheKeyWorksWhateverTheLockKeys) {
  ASSERT_TRUE(hotkeys->Register(3, VirtualKey::F11));
  keyboard->Tap(testing::kKeysymF11);
  // Each tap of Num Lock or Caps Lock toggles its modifier. F11 is therefore pressed with no
  // locks, then with Num Lock, then with Num and Caps Lock, then with Caps Lock only, and all four
  // presses must arrive under id 3.
  keyboard->Tap(testing::kKeysymNumLock);
  ASSERT_TRUE(keyboard->ModifierState() & testing::kMod2Mask) << "Num Lock did not lock";
  keyboard->Tap(testing::kKeysymF11);
  keyboard->Tap(testing::kKeysymCapsLock);
  ASSERT_TRUE(keyboard->ModifierState() & testing::kLockMask) << "Caps Lock did not lock";
  keyboard->Tap(testing::kKeysymF11);
  keyboard->Tap(testing::kKeysymNumLock);
  ASSERT_FALSE(keyboard->ModifierState() & testing::kMod2Mask);
  keyboard->Tap(testing::kKeysymF11);
  ASSERT_TRUE(WaitForPresses(4));
  EXPECT_EQ(presses, (std::vector<int>{3, 3, 3, 3}));
  for (auto thread : press_threads) EXPECT_EQ(thread, std::this_thread::get_id());
}

TEST_F(X11HotkeysTest, ReleasedAndReplacedKeysStopArriving) {
  ASSERT_TRUE(hotkeys->Register(1, VirtualKey::F9));
  EXPECT_TRUE(hotkeys->Unregister(1));
  EXPECT_FALSE(hotkeys->Unregister(1));
  ASSERT_TRUE(hotkeys->Register(2, VirtualKey::F12));
  ASSERT_TRUE(hotkeys->Register(2, VirtualKey::Home));  // replaces F12 under id 2
  ASSERT_TRUE(hotkeys->Register(4, VirtualKey::End));
  keyboard->Tap(testing::kKeysymF9);
  keyboard->Tap(testing::kKeysymF12);
  keyboard->Tap(testing::kKeysymHome);
  keyboard->Tap(testing::kKeysymEnd);
  ASSERT_TRUE(WaitForPresses(2));
  // After the two expected presses, a further 100 ms and one more pump give any late press from F9
  // or F12 time to arrive, so the exact comparison would catch it.
  std::this_thread::sleep_for(100ms);
  scheduler.RunPosted();
  EXPECT_EQ(presses, (std::vector<int>{2, 4}));
}

TEST_F(X11HotkeysTest, KeyHeldByAnotherProgramCannotBeRegistered) {
  // The fake keyboard's own client grabs F8 first, so registering F8 fails, while F7, which is
  // free, registers under the same id.
  ASSERT_TRUE(keyboard->GrabKey(testing::kKeysymF8));
  EXPECT_FALSE(hotkeys->Register(1, VirtualKey::F8));
  EXPECT_TRUE(hotkeys->Register(1, VirtualKey::F7));
  keyboard->Tap(testing::kKeysymF7);
  ASSERT_TRUE(WaitForPresses(1));
  EXPECT_EQ(presses, std::vector<int>{1});
}

TEST_F(X11HotkeysTest, DisplayGoingAwayEndsTheReaderQuietly) {
  ASSERT_TRUE(hotkeys->Register(1, VirtualKey::F9));
  keyboard.reset();
  server.reset();
  const auto deadline = std::chrono::steady_clock::now() + kPressTimeout;
  // Waits for the reader to notice that the server has gone; after that, registration must fail
  // too.
  while (hotkeys->Available() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(5ms);
  EXPECT_FALSE(hotkeys->Available());
  EXPECT_FALSE(hotkeys->Register(1, VirtualKey::F10));
  hotkeys.reset();  // returns: the reader thread has ended
}

TEST(X11HotkeysWithoutDisplay, AreUnavailable) {
  VirtualScheduler scheduler;
  const char* saved = std::getenv("DISPLAY");
  const std::string saved_display = saved ? saved : "";
  unsetenv("DISPLAY");  // a Wayland session without X, or no desktop at all
  {
    X11Hotkeys hotkeys(scheduler);
    EXPECT_FALSE(hotkeys.Available());
    EXPECT_FALSE(hotkeys.Register(1, VirtualKey::F9));
    EXPECT_FALSE(hotkeys.Unregister(1));
    Session session;
    IpChangeHotkey hotkey(session, &hotkeys);
    EXPECT_FALSE(hotkey.Available());
  }
  // DISPLAY is restored only if it was set before the test.
  if (saved) setenv("DISPLAY", saved_display.c_str(), 1);

  // A display string that reaches no server also leaves the hotkeys unavailable.
  X11Hotkeys unreachable(scheduler, "/nonexistent/socket:0");
  EXPECT_FALSE(unreachable.Available());
}

}  // namespace
}  // namespace tarvo
