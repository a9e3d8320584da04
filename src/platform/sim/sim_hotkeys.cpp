/*
 * Keeps hot key registrations in a map from id to key and logs each Register and Unregister call
 * with its outcome. Press looks up the id registered for a key and hands it to DeliverPress, and
 * KeyOf reads the map back.
 */
#include "platform/sim/sim_hotkeys.h"

namespace tarvo {

bool SimHotkeys::Register(int id, VirtualKey key) {
  std::string entry = "register " + std::to_string(id) + " " + std::string(HotkeyName(key));
  // The id is dropped before the checks, so a failed re-registration leaves it with no key at all.
  registered_.erase(id);
  if (!available_ || held_elsewhere_.count(key)) {
    log_.push_back(entry + " failed");
    return false;
  }
  registered_[id] = key;
  log_.push_back(entry);
  return true;
}

bool SimHotkeys::Unregister(int id) {
  std::string entry = "unregister " + std::to_string(id);
  bool held = registered_.erase(id) > 0;
  log_.push_back(held ? entry : entry + " failed");
  return held;
}

bool SimHotkeys::Press(VirtualKey key) {
  // The map iterates in ascending id order, so when several ids share a key only the lowest one is
  // delivered.
  for (const auto& [id, registered] : registered_) {
    if (registered != key) continue;
    DeliverPress(id);
    return true;
  }
  return false;
}

std::optional<VirtualKey> SimHotkeys::KeyOf(int id) const {
  auto found = registered_.find(id);
  if (found == registered_.end()) return std::nullopt;
  return found->second;
}

}  // namespace tarvo
