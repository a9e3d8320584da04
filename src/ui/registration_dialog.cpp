/*
 * Builds the registration dialog around a RegistrationController. The view closes the dialog as
 * accepted, the binder draws the controller's state into each bound widget, and the two buttons
 * hand their clicks to the controller. The dialog therefore closes only when the controller asks
 * its view to close.
 */
#include "ui/registration_dialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/form_rows.h"

namespace tarvo {

// Members are built in declaration order: view_ comes before controller_, which takes it, and
// controller_ comes before binder_, which reads its state.
RegistrationDialog::RegistrationDialog(ServiceClient& service, SystemInfo& system,
                                       GatewayMacReader gatewayMac, QWidget* parent)
    : QDialog(parent),
      view_(this, service.session(), [this] { QDialog::done(QDialog::Accepted); }),
      controller_(service, system, std::move(gatewayMac), view_),
      binder_(controller_.state()) {
  using C = RegistrationControl;
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  binder_.Bind(C::Form2, this, "Form2");
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(
      BuildFormRows<C>(this, binder_, controller_.state(), view_,
                       {
                           {C::sLabel1, "sLabel1", C::UserID, "UserID", false},
                           {C::sLabel2, "sLabel2", C::Upassword, "Upassword", true},
                           {C::sLabel3, "sLabel3", C::Upassword2, "Upassword2", true},
                           {C::sLabel4, "sLabel4", C::User_True, "User_True", false},
                           {C::sLabel5, "sLabel5", C::User_Mobile, "User_Mobile", false},
                           {C::sLabel6, "sLabel6", C::Email_Address, "Email_Address", false},
                           {C::sLabel8, "sLabel8", C::User_QQ, "User_QQ", false},
                           {C::sLabel7, "sLabel7", C::User_Address, "User_Address", false},
                       }));
  auto* note = new QLabel(this);
  binder_.Bind(C::sLabel9, note, "sLabel9");
  layout->addWidget(note);
  auto* submit = new QPushButton(this);
  auto* cancel = new QPushButton(this);
  binder_.Bind(C::sButton1, submit, "sButton1");
  binder_.Bind(C::sButton2, cancel, "sButton2");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(submit);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  // Fixed size: the dialog takes exactly the size its rows, note and buttons need and cannot be
  // resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(submit, &QPushButton::clicked, [this] { controller_.sButton1Click(); });
  connect(cancel, &QPushButton::clicked, [this] { controller_.sButton2Click(); });
  // Runs last, after every widget has been built and bound.
  controller_.FormShow();
}

}  // namespace tarvo
