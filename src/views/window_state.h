#pragma once
// The state of a window's controls, owned by its controller. Controllers write captions,
// enabled and visible flags, font colours, check marks, list items and selections here; the
// window (Qt, console or a test) draws them and hears of every change. User input flows back as
// calls to the controller's handlers, which update this state.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace tarvo {

enum class FontColor { Default, Red, Blue, WindowText };

struct ControlState {
  std::string caption;              // label, button, menu item, tab, column header, window title
  std::string text;                 // contents of an edit box
  bool enabled = true;
  bool visible = true;
  bool checked = false;             // check box, radio button
  bool bold = false;
  FontColor fontColor = FontColor::Default;
  std::vector<std::string> items;   // drop-down list items
  int itemIndex = -1;               // selected item, -1 none
};

// `Control` is an enum class of one window's control names, ending with kCount.
template <typename Control>
class WindowState {
 public:
  using Listener = std::function<void(Control)>;

  WindowState() : controls_(static_cast<std::size_t>(Control::kCount)) {}

  const ControlState& Get(Control c) const { return controls_[Index(c)]; }

  void SetCaption(Control c, std::string caption) { Change(c, [&](ControlState& s) { s.caption = std::move(caption); }); }
  void SetText(Control c, std::string text) { Change(c, [&](ControlState& s) { s.text = std::move(text); }); }
  void SetEnabled(Control c, bool enabled) { Change(c, [&](ControlState& s) { s.enabled = enabled; }); }
  void SetVisible(Control c, bool visible) { Change(c, [&](ControlState& s) { s.visible = visible; }); }
  void SetChecked(Control c, bool checked) { Change(c, [&](ControlState& s) { s.checked = checked; }); }
  void SetBold(Control c, bool bold) { Change(c, [&](ControlState& s) { s.bold = bold; }); }
  void SetFontColor(Control c, FontColor color) { Change(c, [&](ControlState& s) { s.fontColor = color; }); }
  // New items leave no item selected.
  void SetItems(Control c, std::vector<std::string> items) {
    Change(c, [&](ControlState& s) {
      s.items = std::move(items);
      s.itemIndex = -1;
    });
  }
  // An index outside the items leaves no item selected.
  void SetItemIndex(Control c, int index) {
    Change(c, [&](ControlState& s) {
      s.itemIndex = (index >= 0 && static_cast<std::size_t>(index) < s.items.size()) ? index : -1;
    });
  }

  const std::string& Caption(Control c) const { return Get(c).caption; }
  bool Enabled(Control c) const { return Get(c).enabled; }
  bool Visible(Control c) const { return Get(c).visible; }
  bool Checked(Control c) const { return Get(c).checked; }
  int ItemIndex(Control c) const { return Get(c).itemIndex; }
  const std::vector<std::string>& Items(Control c) const { return Get(c).items; }
  // A drop-down list's text is its selected item; an edit box's text is what it holds.
  std::string Text(Control c) const {
    const ControlState& s = Get(c);
    if (!s.items.empty() || s.itemIndex >= 0)
      return s.itemIndex >= 0 ? s.items[static_cast<std::size_t>(s.itemIndex)] : std::string();
    return s.text;
  }

  // Called after every change; one listener (the window that draws the state).
  void Listen(Listener listener) { listener_ = std::move(listener); }

 private:
  static std::size_t Index(Control c) { return static_cast<std::size_t>(c); }
  template <typename F>
  void Change(Control c, F&& change) {
    change(controls_[Index(c)]);
    if (listener_) listener_(c);
  }

  std::vector<ControlState> controls_;
  Listener listener_;
};

}  // namespace tarvo
