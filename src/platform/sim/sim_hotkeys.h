#pragma once
// Hot keys without a desktop, for tests and the demo: registrations are kept in a table and
// logged, and Press() plays the part of the user pressing a key.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/hotkeys.h"

namespace tarvo {

class SimHotkeys : public Hotkeys {
 public:
  explicit SimHotkeys(Scheduler& scheduler) : Hotkeys(scheduler) {}

  bool Available() const override { return available_; }
  bool Register(int id, VirtualKey key) override;
  bool Unregister(int id) override;

  // Presses `key` (on the main thread); true when it is registered. Its id is then delivered
  // through the scheduler like a real press.
  bool Press(VirtualKey key);

  // A desktop without global hot keys.
  void SetAvailable(bool available) { available_ = available; }
  // Another program holds `key`: registering it fails.
  void HoldElsewhere(VirtualKey key) { held_elsewhere_.insert(key); }

  // The key registered under `id`, if any.
  std::optional<VirtualKey> KeyOf(int id) const;
  // Every call so far: "register <id> <name>", "register <id> <name> failed",
  // "unregister <id>", "unregister <id> failed".
  const std::vector<std::string>& Log() const { return log_; }
  void ClearLog() { log_.clear(); }

 private:
  bool available_ = true;
  std::map<int, VirtualKey> registered_;
  std::set<VirtualKey> held_elsewhere_;
  std::vector<std::string> log_;
};

}  // namespace tarvo
