#pragma once
// The window of an account dialog (registration, top-up, password change): rows of
// "caption: edit box", an optional note, and the submit and cancel buttons, all drawn from the
// dialog controller's state; typing goes back into it, the buttons and the close box reach its
// handlers.
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>
#include <utility>
#include <vector>

#include "ui/qt_views.h"
#include "ui/state_binder.h"

namespace tarvo {

template <typename Control>
struct AccountFormLayout {
  struct Row {
    Control label;
    const char* labelName;
    Control field;
    const char* fieldName;
    bool secret;  // characters shown as "*"
  };
  struct Named {
    Control control;
    const char* name;
  };

  Named window;
  std::vector<Row> rows;
  std::optional<Named> note;  // a line under the rows
  Named submit;
  Named cancel;
  bool onTop = false;
};

// `Controller` is an AccountFormController; its constructor takes the service, then `extra`,
// then the window's view.
template <typename Controller>
class AccountFormDialog : public QDialog {
 public:
  using Control = typename Controller::Control;
  static constexpr int kFieldMinimumWidth = 220;

  template <typename... Extra>
  AccountFormDialog(const AccountFormLayout<Control>& layout, QWidget* parent,
                    ServiceClient& service, Extra&&... extra)
      : QDialog(parent),
        view_(this, service.session(), [this] { QDialog::done(QDialog::Accepted); }),
        controller_(service, std::forward<Extra>(extra)..., view_),
        binder_(controller_.state()) {
    Build(layout);
    controller_.OnShow();
  }

  Controller& controller() { return controller_; }

 protected:
  void reject() override { controller_.Cancel(); }  // Esc and the close box

 private:
  void Build(const AccountFormLayout<Control>& layout) {
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    if (layout.onTop) setWindowFlag(Qt::WindowStaysOnTopHint);
    binder_.Bind(layout.window.control, this, layout.window.name);
    auto* box = new QVBoxLayout(this);
    box->addLayout(BuildRows(layout.rows));
    if (layout.note) {
      auto* note = new QLabel(this);
      binder_.Bind(layout.note->control, note, layout.note->name);
      box->addWidget(note);
    }
    auto* submit = new QPushButton(this);
    auto* cancel = new QPushButton(this);
    binder_.Bind(layout.submit.control, submit, layout.submit.name);
    binder_.Bind(layout.cancel.control, cancel, layout.cancel.name);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(submit);
    buttons->addWidget(cancel);
    box->addLayout(buttons);
    box->setSizeConstraint(QLayout::SetFixedSize);
    connect(submit, &QPushButton::clicked, this, [this] { controller_.SubmitForm(); });
    connect(cancel, &QPushButton::clicked, this, [this] { controller_.Cancel(); });
  }

  QGridLayout* BuildRows(const std::vector<typename AccountFormLayout<Control>::Row>& rows) {
    auto* grid = new QGridLayout;
    int line = 0;
    for (const auto& row : rows) {
      auto* label = new QLabel(this);
      auto* edit = new QLineEdit(this);
      if (row.secret) {
        edit->setEchoMode(QLineEdit::Password);
        edit->setStyleSheet("lineedit-password-character: 42");
      }
      binder_.Bind(row.label, label, row.labelName);
      binder_.Bind(row.field, edit, row.fieldName);
      label->setBuddy(edit);
      Control field = row.field;
      connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& text) {
        controller_.state().SetText(field, ToStdString(text));
      });
      view_.SetFocusTarget(static_cast<int>(field), edit);
      grid->addWidget(label, line, 0, Qt::AlignRight);
      grid->addWidget(edit, line, 1);
      ++line;
    }
    grid->setColumnMinimumWidth(1, kFieldMinimumWidth);
    return grid;
  }

  QtWindowView view_;
  Controller controller_;
  StateBinder<Control> binder_;
};

}  // namespace tarvo
