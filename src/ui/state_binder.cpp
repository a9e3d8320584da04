#include "ui/state_binder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QWebEngineView>

namespace tarvo {

namespace {

QString Q(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

void DrawColor(QWidget* widget, FontColor color) {
  QPalette palette = widget->palette();
  switch (color) {
    case FontColor::Red:
      palette.setColor(QPalette::WindowText, Qt::red);
      break;
    case FontColor::Blue:
      palette.setColor(QPalette::WindowText, Qt::blue);
      break;
    default:
      palette.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::WindowText));
      break;
  }
  widget->setPalette(palette);
}

void DrawItems(QComboBox* combo, const ControlState& state) {
  QStringList items;
  for (const std::string& item : state.items) items << Q(item);
  QStringList current;
  for (int i = 0; i < combo->count(); ++i) current << combo->itemText(i);
  if (items != current) {
    combo->clear();
    combo->addItems(items);
  }
  combo->setCurrentIndex(state.itemIndex);
  if (combo->isEditable() && state.itemIndex < 0) combo->setEditText(Q(state.text));
}

}  // namespace

void DrawControl(QWidget* widget, const ControlState& state) {
  if (widget->isWindow()) {
    widget->setWindowTitle(Q(state.caption));
    return;
  }
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(Q(state.caption));
    DrawColor(label, state.fontColor);
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setText(Q(state.caption));
    if (button->isCheckable()) button->setChecked(state.checked);
  } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
    group->setTitle(Q(state.caption));
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    if (edit->text() != Q(state.text)) edit->setText(Q(state.text));
  } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    DrawItems(combo, state);
  } else if (auto* web = qobject_cast<QWebEngineView*>(widget)) {
    QUrl address(Q(state.caption));
    if (!state.caption.empty() && web->url() != address) web->load(address);
  }
  QFont font = widget->font();
  if (font.bold() != state.bold) {
    font.setBold(state.bold);
    widget->setFont(font);
  }
  widget->setEnabled(state.enabled);
  if (widget->isVisibleTo(widget->parentWidget()) != state.visible)
    widget->setVisible(state.visible);
}

}  // namespace tarvo
