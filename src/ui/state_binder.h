#pragma once
// Draws a controller's WindowState on Qt widgets: each control is bound to one widget, drawn
// once when bound and again whenever the controller changes it.
#include <QUrl>
#include <QWidget>
#include <functional>
#include <map>

#include "views/window_state.h"

namespace tarvo {

// Draws one control's state on its widget, by the widget's kind: a window takes the caption
// as its title, labels and buttons as their text, group boxes as their title, edit boxes their
// text, drop-down lists their items and selection, pages the caption as the address.
void DrawControl(QWidget* widget, const ControlState& state);

template <typename Control>
class StateBinder {
 public:
  explicit StateBinder(WindowState<Control>& state) : state_(state) {
    state_.Listen([this](Control c) { Draw(c); });
  }
  ~StateBinder() { state_.Listen({}); }
  StateBinder(const StateBinder&) = delete;
  StateBinder& operator=(const StateBinder&) = delete;

  // Binds `widget`, named after the control (tests and style sheets find it by that name).
  void Bind(Control control, QWidget* widget, const char* name) {
    widget->setObjectName(QString::fromUtf8(name));
    widgets_[control] = widget;
    Draw(control);
  }
  QWidget* Widget(Control control) const {
    auto it = widgets_.find(control);
    return it == widgets_.end() ? nullptr : it->second;
  }
  // Draws a control that is no widget (a menu item) with `draw`.
  void BindDrawer(Control control, std::function<void(const ControlState&)> draw) {
    drawers_[control] = std::move(draw);
    Draw(control);
  }
  void Draw(Control control) {
    if (QWidget* w = Widget(control)) DrawControl(w, state_.Get(control));
    auto it = drawers_.find(control);
    if (it != drawers_.end()) it->second(state_.Get(control));
  }

 private:
  WindowState<Control>& state_;
  std::map<Control, QWidget*> widgets_;
  std::map<Control, std::function<void(const ControlState&)>> drawers_;
};

}  // namespace tarvo
