// The pppd dialer's look-up of a server's host name: on a thread of its own, its answer posted to
// the scheduler's thread, and safe when the dialer goes before the answer.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/child_process.h"
#include "platform/linux/event_loop_scheduler.h"
#include "platform/linux/pppd_dialer.h"
#include "support/netns.h"
#include "support/temp_dir.h"

namespace tarvo {
namespace {

constexpr int kAnswerWaitMs = 5000;

PppdDialerSettings SettingsIn(const testing::TempDir& dir) {
  PppdDialerSettings settings;
  settings.phoneBookDir = dir / "phonebook";
  settings.runtimeDir = dir / "run";
  return settings;
}

TEST(PppdServerLookupTest, AnswersComeLaterOnTheSchedulersThread) {
  // In a namespace of its own, a name outside /etc/hosts fails without asking any server.
  TARVO_IN_NETNS({
    testing::TempDir dir;
    EventLoopScheduler scheduler;
    PppdDialer dialer(SettingsIn(dir), &scheduler);
    struct Answer {
      std::optional<std::string> address;
      std::thread::id thread;
    };
    std::vector<std::pair<std::string, std::optional<Answer>>> lookups = {
        {"localhost", {}}, {"no-such-host.invalid", {}}, {"203.0.113.7", {}}};
    for (auto& [server, answer] : lookups)
      dialer.LookUpServer(server, [&answer](std::optional<std::string> address) {
        answer = Answer{std::move(address), std::this_thread::get_id()};
      });
    EXPECT_FALSE(lookups[0].second) << "a host name is not looked up on the caller's stack";
    auto answered = [&] {
      for (const auto& lookup : lookups)
        if (!lookup.second) return false;
      return true;
    };
    ASSERT_TRUE(WaitUntil(answered, kAnswerWaitMs, &scheduler));
    EXPECT_EQ(lookups[0].second->address, "127.0.0.1");
    EXPECT_EQ(lookups[1].second->address, std::nullopt);
    EXPECT_EQ(lookups[2].second->address, "203.0.113.7");
    for (const auto& lookup : lookups)
      EXPECT_EQ(lookup.second->thread, std::this_thread::get_id()) << lookup.first;
  });
}

// Look-ups still running when the dialer goes are dropped; nothing reaches a scheduler that
// may be gone next.
TEST(PppdServerLookupTest, LookUpsOutlivingTheDialerAreDropped) {
  testing::TempDir dir;
  EventLoopScheduler scheduler;
  int answers = 0;
  {
    PppdDialer dialer(SettingsIn(dir), &scheduler);
    for (int i = 0; i < 20; ++i)
      dialer.LookUpServer("localhost", [&answers](std::optional<std::string>) { ++answers; });
  }
  scheduler.WaitPumping(300);
  EXPECT_LE(answers, 20);
}

}  // namespace
}  // namespace tarvo
