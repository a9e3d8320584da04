#include "ui/update_prompt_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvo {

namespace {
constexpr int kTextWidth = 320;
}

UpdatePromptDialog::UpdatePromptDialog(Session& session, Shell& shell, QWidget* parent)
    : QDialog(parent),
      view_(this, session, [this] { QDialog::done(QDialog::Accepted); }),
      controller_(session, shell, view_),
      binder_(controller_.state()) {
  using C = UpdatePromptControl;
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  binder_.Bind(C::Form6, this, "Form6");
  auto* text = new QLabel(this);
  text->setWordWrap(true);
  text->setFixedWidth(kTextWidth);
  binder_.Bind(C::sLabel1, text, "sLabel1");
  auto* download = new QPushButton(this);
  auto* later = new QPushButton(this);
  binder_.Bind(C::sButton1, download, "sButton1");
  binder_.Bind(C::sButton2, later, "sButton2");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(download);
  buttons->addWidget(later);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(download, &QPushButton::clicked, [this] { controller_.sButton1Click(); });
  connect(later, &QPushButton::clicked, [this] { controller_.sButton2Click(); });
  controller_.FormShow();
}

}  // namespace tarvo
