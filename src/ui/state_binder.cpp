/*
 * Copies one control's state into its Qt widget. A window gets only its title; every other widget
 * gets the fields its class can show, then the shared bold, enabled and visible steps. Labels and
 * buttons also take a chosen text colour through their palette, and combo boxes rebuild their
 * items only when these changed.
 */
#include "ui/state_binder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <optional>

#include "ui/page_view.h"
#include "ui/qt_views.h"

namespace tarvo {

namespace {

// A text colour the controller chose; none for the window's own colours.
std::optional<QColor> ChosenColor(FontColor color) {
  switch (color) {
    case FontColor::Red:
      return QColor(Qt::red);
    case FontColor::Blue:
      return QColor(Qt::blue);
    case FontColor::WindowText:
    case FontColor::Default:
      break;
  }
  return std::nullopt;
}

// Labels and buttons take the chosen colour while enabled; disabled, and without a chosen
// colour, they keep the colours they inherit.
void DrawColor(QWidget* widget, FontColor color) {
  std::optional<QColor> chosen = ChosenColor(color);
  QWidget* parent = widget->parentWidget();
  // Groups without a chosen colour are reset from the parent's palette, or the application's for a
  // widget with no parent, so a colour chosen earlier is dropped.
  const QPalette inherited = parent ? parent->palette() : QApplication::palette();
  QPalette palette = widget->palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText}) {
      // Disabled text always keeps the inherited colour, so a red label still looks greyed out
      // when disabled.
      bool useChosen = chosen && group != QPalette::Disabled;
      palette.setColor(group, role, useChosen ? *chosen : inherited.color(group, role));
    }
  }
  widget->setPalette(palette);
}

void DrawItems(QComboBox* combo, const ControlState& state) {
  QStringList items;
  for (const std::string& item : state.items) items << ToQString(item);
  QStringList current;
  for (int i = 0; i < combo->count(); ++i) current << combo->itemText(i);
  if (items != current) {
    combo->clear();
    combo->addItems(items);
  }
  combo->setCurrentIndex(state.itemIndex);
  // An editable combo with no item selected shows the state's free text instead.
  if (combo->isEditable() && state.itemIndex < 0) combo->setEditText(ToQString(state.text));
}

}  // namespace

void DrawControl(QWidget* widget, const ControlState& state) {
  if (widget->isWindow()) {
    widget->setWindowTitle(ToQString(state.caption));
    return;
  }
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setTextFormat(Qt::PlainText);  // texts from the service are never markup
    label->setText(ToQString(state.caption));
    DrawColor(label, state.fontColor);
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setText(ToQString(state.caption));
    if (button->isCheckable()) button->setChecked(state.checked);
    DrawColor(button, state.fontColor);
  } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
    group->setTitle(ToQString(state.caption));
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    if (edit->text() != ToQString(state.text)) edit->setText(ToQString(state.text));
  } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    DrawItems(combo, state);
  } else if (auto* page = qobject_cast<PageView*>(widget)) {
    // An empty caption leaves the page at its current address.
    if (!state.caption.empty()) page->SetAddress(QUrl(ToQString(state.caption)));
  }
  // The font is replaced only when its boldness differs from the state.
  QFont font = widget->font();
  if (font.bold() != state.bold) {
    font.setBold(state.bold);
    widget->setFont(font);
  }
  widget->setEnabled(state.enabled);
  // Visibility is compared relative to the parent, so a control in a window not yet shown still
  // counts as visible. setVisible is then called only on a real change.
  if (widget->isVisibleTo(widget->parentWidget()) != state.visible)
    widget->setVisible(state.visible);
}

}  // namespace tarvo
