/*
 * Builds the top-up dialog and hands its behaviour to TopUpController: the controller changes its
 * WindowState, and the binder redraws each changed control on its bound widget. Four
 * label-and-edit rows, a submit button and a cancel button are bound by control name, clicks go to
 * sButton1Click and sButton2Click, and FormShow runs only after everything is bound.
 */
#include "ui/top_up_dialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/form_rows.h"

namespace tarvo {

TopUpDialog::TopUpDialog(ServiceClient& service, QWidget* parent)
    : QDialog(parent),
      view_(this, service.session(), [this] { QDialog::done(QDialog::Accepted); }),
      controller_(service, view_),
      binder_(controller_.state()) {
  using C = TopUpControl;
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  // The dialog itself is bound to Form3, so that control's caption becomes the window title.
  binder_.Bind(C::Form3, this, "Form3");
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(
      BuildFormRows<C>(this, binder_, controller_.state(), view_,
                       {
                           {C::sLabel1, "sLabel1", C::UserID, "UserID", false},
                           {C::sLabel2, "sLabel2", C::Upassword, "Upassword", true},
                           {C::sLabel3, "sLabel3", C::mycardid, "mycardid", false},
                           {C::sLabel4, "sLabel4", C::mycardpass, "mycardpass", false},
                       }));
  auto* submit = new QPushButton(this);
  auto* cancel = new QPushButton(this);
  binder_.Bind(C::sButton1, submit, "sButton1");
  binder_.Bind(C::sButton2, cancel, "sButton2");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(submit);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(submit, &QPushButton::clicked, [this] { controller_.sButton1Click(); });
  connect(cancel, &QPushButton::clicked, [this] { controller_.sButton2Click(); });
  // Runs last so that whatever FormShow sets is drawn on widgets that are already bound.
  controller_.FormShow();
}

}  // namespace tarvo
