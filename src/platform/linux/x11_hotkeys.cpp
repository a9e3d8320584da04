/*
 * Grabs hot keys on an X display's root window through XCB and turns each press into a
 * DeliverPress call. The constructor connects, creates a small input-only window and starts the
 * reader thread. Register resolves a key to its keycodes and lock-key variants, grabs them all,
 * and stores the grab under its id in a map that the reader searches under the mutex. The
 * destructor wakes the reader, joins it, and only then releases the grabs and the connection.
 */
#include "platform/linux/x11_hotkeys.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tarvo {

namespace {

// Key symbols of the X protocol.
constexpr xcb_keysym_t kKeysymF6 = 0xffc3;  // F7 to F12 follow
constexpr xcb_keysym_t kKeysymHome = 0xff50;
constexpr xcb_keysym_t kKeysymEnd = 0xff57;
constexpr xcb_keysym_t kKeysymNumLock = 0xff7f;

// Home and End map directly, and every other key is counted from F6 by its distance in VirtualKey,
// so F7 to F12 must follow F6 there in order. F8, two past F6, gives kKeysymF6 + 2.
xcb_keysym_t KeysymOf(VirtualKey key) {
  switch (key) {
    case VirtualKey::Home:
      return kKeysymHome;
    case VirtualKey::End:
      return kKeysymEnd;
    default:
      return kKeysymF6 +
             (static_cast<xcb_keysym_t>(key) - static_cast<xcb_keysym_t>(VirtualKey::F6));
  }
}

// Keycodes that produce `keysym` on the current keyboard mapping.
std::vector<xcb_keycode_t> KeycodesOf(xcb_key_symbols_t* symbols, xcb_keysym_t keysym) {
  std::vector<xcb_keycode_t> keycodes;
  // The library returns a malloc'd list ended by XCB_NO_SYMBOL, or null when no key makes the
  // symbol; the list is copied into the vector and then freed.
  xcb_keycode_t* found = xcb_key_symbols_get_keycode(symbols, keysym);
  if (!found) return keycodes;
  for (xcb_keycode_t* k = found; *k != XCB_NO_SYMBOL; ++k) keycodes.push_back(*k);
  std::free(found);
  return keycodes;
}

}  // namespace

struct X11Hotkeys::Display {
  struct Grab {
    VirtualKey key;
    std::vector<xcb_keycode_t> keycodes;
    std::vector<uint16_t> modifiers;
  };

  xcb_connection_t* connection = nullptr;
  xcb_window_t root = 0;
  xcb_window_t wake_window = 0;  // receives the message that ends the reader thread
  std::atomic<bool> stopping{false};
  std::thread reader;
  std::mutex mutex;  // guards grabs, which the reader thread looks keycodes up in
  std::map<int, Grab> grabs;

  bool Usable() const { return connection && !xcb_connection_has_error(connection); }

  // The modifier bit that Num Lock sets on this keyboard, 0 when it sets none.
  uint16_t NumLockMask(xcb_key_symbols_t* symbols) {
    std::vector<xcb_keycode_t> numlock = KeycodesOf(symbols, kKeysymNumLock);
    xcb_get_modifier_mapping_reply_t* reply =
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr);
    if (!reply) return 0;
    uint16_t mask = 0;
    const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(reply);
    // The reply holds eight rows, one per modifier, each with keycodes_per_modifier keycodes. The
    // first row holding a Num Lock keycode gives the bit, so Num Lock in row 4 yields 1 << 4 =
    // 0x10; zero entries are empty slots.
    const int per_modifier = reply->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8 && !mask; ++modifier)
      for (int i = 0; i < per_modifier; ++i)
        for (xcb_keycode_t k : numlock)
          if (k != 0 && keycodes[modifier * per_modifier + i] == k) mask = 1u << modifier;
    std::free(reply);
    return mask;
  }

  void Ungrab(const Grab& grab) {
    for (xcb_keycode_t keycode : grab.keycodes)
      for (uint16_t modifiers : grab.modifiers)
        xcb_ungrab_key(connection, keycode, root, modifiers);
    xcb_flush(connection);
  }

  // Grabs every keycode of `grab` with every modifier variant; all or nothing.
  bool Take(const Grab& grab) {
    // All requests are sent checked before any is waited on, so each error comes back through its
    // own cookie instead of as an event.
    std::vector<xcb_void_cookie_t> cookies;
    for (xcb_keycode_t keycode : grab.keycodes)
      for (uint16_t modifiers : grab.modifiers)
        cookies.push_back(xcb_grab_key_checked(connection, 1, root, modifiers, keycode,
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    bool taken = !cookies.empty();
    for (xcb_void_cookie_t cookie : cookies) {
      if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
        taken = false;  // another client holds this key combination
        std::free(error);
      }
    }
    // Every pair is released, including those that succeeded, so nothing stays half-grabbed when
    // one combination is taken.
    if (!taken) Ungrab(grab);
    return taken;
  }

  bool KeyHeldByAnotherId(int id, VirtualKey key) {
    for (const auto& [other, grab] : grabs)
      if (other != id && grab.key == key) return true;
    return false;
  }

  std::optional<int> IdOfKeycode(xcb_keycode_t keycode) {
    std::lock_guard lock(mutex);
    for (const auto& [id, grab] : grabs)
      for (xcb_keycode_t k : grab.keycodes)
        if (k == keycode) return id;
    return std::nullopt;
  }
};

X11Hotkeys::X11Hotkeys(Scheduler& scheduler, const std::string& display)
    : Hotkeys(scheduler), x_(std::make_unique<Display>()) {
  // An empty name passes null, so XCB uses $DISPLAY. If connecting fails, no window or thread is
  // made and Usable stays false.
  x_->connection = xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr);
  if (!x_->Usable()) return;
  const xcb_setup_t* setup = xcb_get_setup(x_->connection);
  x_->root = xcb_setup_roots_iterator(setup).data->root;
  x_->wake_window = xcb_generate_id(x_->connection);
  xcb_create_window(x_->connection, XCB_COPY_FROM_PARENT, x_->wake_window, x_->root, 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_flush(x_->connection);
  x_->reader = std::thread([this] { ReadEvents(); });
}

X11Hotkeys::~X11Hotkeys() {
  if (x_->reader.joinable()) {
    // stopping is set before the message is sent, so the reader already sees it true when the
    // message arrives.
    x_->stopping = true;
    // An event sent with no mask goes to the window's own client: it wakes the reader thread.
    xcb_client_message_event_t wake;
    std::memset(&wake, 0, sizeof wake);
    wake.response_type = XCB_CLIENT_MESSAGE;
    wake.format = 32;
    wake.window = x_->wake_window;
    xcb_send_event(x_->connection, 0, x_->wake_window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&wake));
    xcb_flush(x_->connection);
    // Joining first keeps the reader thread off the connection while it is torn down.
    x_->reader.join();
  }
  if (x_->connection) {
    if (x_->Usable()) {
      for (const auto& [id, grab] : x_->grabs) x_->Ungrab(grab);
      xcb_destroy_window(x_->connection, x_->wake_window);
      xcb_flush(x_->connection);
    }
    xcb_disconnect(x_->connection);
  }
}

bool X11Hotkeys::Available() const {
  return x_->Usable();
}

bool X11Hotkeys::Register(int id, VirtualKey key) {
  // Unregistering first lets a second Register of the same id replace its key instead of leaving
  // the old grab held.
  Unregister(id);
  if (!x_->Usable()) return false;
  xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(x_->connection);
  if (!symbols) return false;
  Display::Grab grab{key, KeycodesOf(symbols, KeysymOf(key)), {}};
  const uint16_t numlock = x_->NumLockMask(symbols);
  xcb_key_symbols_free(symbols);
  // The variants are none, Caps Lock, Num Lock and both, so a press matches whatever lock state is
  // on; without a Num Lock bit, only the first two are grabbed.
  grab.modifiers = {0, XCB_MOD_MASK_LOCK};
  if (numlock) {
    grab.modifiers.push_back(numlock);
    grab.modifiers.push_back(numlock | XCB_MOD_MASK_LOCK);
  }
  // The grab is held before it enters the map, so the reader never finds an id whose key is not
  // grabbed.
  if (!x_->Take(grab)) return false;
  std::lock_guard lock(x_->mutex);
  x_->grabs[id] = std::move(grab);
  return true;
}

bool X11Hotkeys::Unregister(int id) {
  Display::Grab grab;
  {
    std::lock_guard lock(x_->mutex);
    auto found = x_->grabs.find(id);
    if (found == x_->grabs.end()) return false;
    grab = std::move(found->second);
    x_->grabs.erase(found);
  }
  // Two ids may register the same key, and X keeps one grab per keycode and modifier set, so the
  // grab stays while another id still uses that key.
  if (x_->Usable() && !x_->KeyHeldByAnotherId(id, grab.key)) x_->Ungrab(grab);
  return true;
}

void X11Hotkeys::ReadEvents() {
  while (xcb_generic_event_t* event = xcb_wait_for_event(x_->connection)) {
    // The top bit of response_type marks events delivered through SendEvent, such as the wake
    // message; it is masked off before comparing types.
    const uint8_t type = event->response_type & ~0x80;
    if (type == XCB_KEY_PRESS) {
      auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
      if (auto id = x_->IdOfKeycode(press->detail)) DeliverPress(*id);
    }
    std::free(event);
    // The loop also ends when xcb_wait_for_event returns null, which happens when the connection
    // fails.
    if (type == XCB_CLIENT_MESSAGE && x_->stopping) break;
  }
}

}  // namespace tarvo
