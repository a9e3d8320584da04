/*
 * Holds what all hot-key backends share: delivering presses and the string atom table. Listen
 * replaces the handler inside a shared_ptr owned by this object. DeliverPress posts a task that
 * holds only a weak_ptr to it, so a task that runs after destruction does nothing. Atoms are kept
 * by name with a reference count.
 */
#include "platform/hotkeys.h"

#include <array>
#include <set>
#include <utility>

#include "platform/scheduler.h"

namespace tarvo {

namespace {

struct NamedKey {
  std::string_view name;
  VirtualKey key;
};

// Both lookups below scan this table and compare names exactly, so "f6" finds no key.
constexpr std::array kNamedKeys = {
    NamedKey{"F6", VirtualKey::F6},   NamedKey{"F7", VirtualKey::F7},
    NamedKey{"F8", VirtualKey::F8},   NamedKey{"F9", VirtualKey::F9},
    NamedKey{"F10", VirtualKey::F10}, NamedKey{"F11", VirtualKey::F11},
    NamedKey{"F12", VirtualKey::F12}, NamedKey{"HOME", VirtualKey::Home},
    NamedKey{"END", VirtualKey::End},
};

}  // namespace

Hotkeys::Hotkeys(Scheduler& scheduler)
    : scheduler_(scheduler), handler_(std::make_shared<PressHandler>()) {}

Hotkeys::~Hotkeys() = default;

void Hotkeys::Listen(PressHandler handler) {
  *handler_ = std::move(handler);
}

void Hotkeys::DeliverPress(int id) {
  std::weak_ptr<PressHandler> handler = handler_;
  scheduler_.Post([handler, id] {
    auto current = handler.lock();
    // The handler is checked too, because Listen may have stored an empty function.
    if (current && *current) (*current)(id);
  });
}

int Hotkeys::AddAtom(std::string_view name) {
  auto found = atoms_.find(name);
  if (found != atoms_.end()) {
    ++found->second.references;
    return found->second.value;
  }
  // A new name gets the lowest free value: with 0xC000 and 0xC002 held, it gets 0xC001.
  std::set<int> taken;
  for (const auto& [held, atom] : atoms_) taken.insert(atom.value);
  for (int value = kStringAtomBase; value <= kStringAtomLast; ++value) {
    if (taken.count(value)) continue;
    atoms_.emplace(std::string(name), Atom{value, 1});
    return value;
  }
  // All 16384 values from 0xC000 to 0xFFFF are held.
  return 0;
}

std::optional<int> Hotkeys::FindAtom(std::string_view name) const {
  auto found = atoms_.find(name);
  if (found == atoms_.end()) return std::nullopt;
  return found->second.value;
}

bool Hotkeys::DeleteAtom(std::string_view name) {
  auto found = atoms_.find(name);
  if (found == atoms_.end()) return false;
  // The value is freed only at the last reference, and the next new name can reuse it.
  if (--found->second.references == 0) atoms_.erase(found);
  return true;
}

std::optional<VirtualKey> HotkeyByName(std::string_view name) {
  for (const NamedKey& named : kNamedKeys)
    if (named.name == name) return named.key;
  return std::nullopt;
}

std::string_view HotkeyName(VirtualKey key) {
  for (const NamedKey& named : kNamedKeys)
    if (named.key == key) return named.name;
  return {};
}

}  // namespace tarvo
