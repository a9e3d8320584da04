#pragma once
// Rows of "caption: edit box" for the account dialogs, drawn from and written back to the
// dialog controller's state.
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <vector>

#include "ui/qt_views.h"
#include "ui/state_binder.h"

namespace tarvo {

template <typename Control>
struct FormRow {
  Control label;
  const char* labelName;
  Control field;
  const char* fieldName;
  bool secret;  // characters shown as "*"
};

// Adds one grid row per entry; edits go back into `state` as the user types.
template <typename Control>
QGridLayout* BuildFormRows(QWidget* parent, StateBinder<Control>& binder,
                           WindowState<Control>& state, QtWindowView& view,
                           const std::vector<FormRow<Control>>& rows) {
  auto* grid = new QGridLayout;
  int line = 0;
  for (const FormRow<Control>& row : rows) {
    auto* label = new QLabel(parent);
    auto* edit = new QLineEdit(parent);
    if (row.secret) {
      edit->setEchoMode(QLineEdit::Password);
      edit->setStyleSheet("lineedit-password-character: 42");
    }
    binder.Bind(row.label, label, row.labelName);
    binder.Bind(row.field, edit, row.fieldName);
    label->setBuddy(edit);
    Control field = row.field;
    QObject::connect(edit, &QLineEdit::textEdited, [&state, field](const QString& text) {
      state.SetText(field, ToStdString(text));
    });
    view.SetFocusTarget(static_cast<int>(field), edit);
    grid->addWidget(label, line, 0, Qt::AlignRight);
    grid->addWidget(edit, line, 1);
    ++line;
  }
  grid->setColumnMinimumWidth(1, 220);
  return grid;
}

}  // namespace tarvo
