#pragma once
// System-wide hot keys: a key pressed anywhere on the desktop, without modifier keys, reaches
// the client whichever window has the focus. A key is registered under a numeric id; presses
// reach the program on the main thread, through the scheduler, as the id of their key.
//
// The ids come from a small table of string atoms, as desktop systems hand them out: a name
// gets a number from 0xC000 upward, the same one for every later add while it is held; each add
// counts a reference and each delete drops one.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tarvo {

class Scheduler;

// The keys a hot key can be, by their virtual-key codes.
enum class VirtualKey : uint16_t {
  End = 0x23,
  Home = 0x24,
  F6 = 0x75,
  F7 = 0x76,
  F8 = 0x77,
  F9 = 0x78,
  F10 = 0x79,
  F11 = 0x7A,
  F12 = 0x7B,
};

// The first string atom; an atom minus this base is a hot-key id.
inline constexpr int kStringAtomBase = 0xC000;
inline constexpr int kStringAtomLast = 0xFFFF;

class Hotkeys {
 public:
  using PressHandler = std::function<void(int id)>;

  explicit Hotkeys(Scheduler& scheduler);
  virtual ~Hotkeys();
  Hotkeys(const Hotkeys&) = delete;
  Hotkeys& operator=(const Hotkeys&) = delete;

  // False when this desktop offers no global hot keys (no X display: a Wayland session without
  // X, or none at all). Registrations then fail.
  virtual bool Available() const = 0;
  // Takes `key` without modifier keys as a system-wide hot key under `id`. A key registered
  // earlier under the same id is given up first, so one id holds one key. False when the key
  // cannot be taken (another program holds it, or no display).
  virtual bool Register(int id, VirtualKey key) = 0;
  // Gives up the key under `id`; false when there is none.
  virtual bool Unregister(int id) = 0;

  // Presses of registered keys reach `handler` on the main thread (posted through the
  // scheduler), with the id of the key. One handler; an empty one stops delivery, also of
  // presses already on their way.
  void Listen(PressHandler handler);

  // The string atom table. AddAtom returns the atom of `name`, adding it when missing (0 when
  // the table is full); DeleteAtom drops one reference and false when `name` has none.
  int AddAtom(std::string_view name);
  std::optional<int> FindAtom(std::string_view name) const;
  bool DeleteAtom(std::string_view name);

 protected:
  // For backends, from any thread: a press of the key registered under `id`.
  void DeliverPress(int id);

 private:
  struct Atom {
    int value = 0;
    int references = 0;
  };
  Scheduler& scheduler_;
  std::shared_ptr<PressHandler> handler_;  // replaced in place; posted presses hold a weak copy
  std::map<std::string, Atom, std::less<>> atoms_;
};

// The nine hot-key names of the settings window: "F6" to "F12", "HOME", "END".
std::optional<VirtualKey> HotkeyByName(std::string_view name);
std::string_view HotkeyName(VirtualKey key);

}  // namespace tarvo
