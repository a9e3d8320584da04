#include "platform/windows/windows_hotkeys.h"

#include <windows.h>

#include <future>
#include <thread>

namespace tarvo {

namespace {

constexpr wchar_t kClassName[] = L"TarvoHotkeysWindow";
// Asked of the window's thread: register (wParam id, lParam virtual key) or unregister (wParam
// id); the answer is TRUE or FALSE.
constexpr UINT kRegisterMessage = WM_APP + 1;
constexpr UINT kUnregisterMessage = WM_APP + 2;
// A program's own hot-key ids (the ids above are for shared libraries' global atoms).
constexpr int kLastApplicationHotkeyId = 0xBFFF;

}  // namespace

struct WindowsHotkeys::Window {
  WindowsHotkeys* owner = nullptr;
  HWND hwnd = nullptr;
  std::thread thread;

  static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* window = reinterpret_cast<Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (message) {
      case kRegisterMessage:
        UnregisterHotKey(hwnd, static_cast<int>(wParam));  // one key per id
        return RegisterHotKey(hwnd, static_cast<int>(wParam), MOD_NOREPEAT,
                              static_cast<UINT>(lParam));
      case kUnregisterMessage:
        return UnregisterHotKey(hwnd, static_cast<int>(wParam));
      case WM_HOTKEY:
        if (window) window->owner->DeliverPress(static_cast<int>(wParam));
        return 0;
      case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
      default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
  }

  // The window's thread: makes the window, says whether it exists, then serves it until it is
  // destroyed.
  void Serve(std::promise<HWND> made) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &Procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClassName;
    RegisterClassExW(&windowClass);  // fails harmlessly when an earlier object registered it
    HWND made_hwnd = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     windowClass.hInstance, nullptr);
    if (made_hwnd) SetWindowLongPtrW(made_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    made.set_value(made_hwnd);
    if (!made_hwnd) return;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
};

WindowsHotkeys::WindowsHotkeys(Scheduler& scheduler)
    : Hotkeys(scheduler), window_(std::make_unique<Window>()) {
  window_->owner = this;
  std::promise<HWND> made;
  std::future<HWND> hwnd = made.get_future();
  window_->thread = std::thread(&Window::Serve, window_.get(), std::move(made));
  window_->hwnd = hwnd.get();
}

WindowsHotkeys::~WindowsHotkeys() {
  if (window_->hwnd) {
    for (int id : registered_) SendMessageW(window_->hwnd, kUnregisterMessage, id, 0);
    // DestroyWindow must run on the window's own thread: WM_CLOSE's default does that.
    PostMessageW(window_->hwnd, WM_CLOSE, 0, 0);
  }
  window_->thread.join();
}

bool WindowsHotkeys::Available() const {
  return window_->hwnd != nullptr;
}

bool WindowsHotkeys::Register(int id, VirtualKey key) {
  if (!window_->hwnd || id < 0 || id > kLastApplicationHotkeyId) return false;
  registered_.erase(id);  // the window gives up the id's earlier key first
  if (!SendMessageW(window_->hwnd, kRegisterMessage, id, static_cast<LPARAM>(key))) return false;
  registered_.insert(id);
  return true;
}

bool WindowsHotkeys::Unregister(int id) {
  if (!window_->hwnd || !registered_.erase(id)) return false;
  return SendMessageW(window_->hwnd, kUnregisterMessage, id, 0) != 0;
}

const wchar_t* WindowsHotkeys::WindowClassName() {
  return kClassName;
}

}  // namespace tarvo
