/*
 * Builds the update prompt: a word-wrapped explanation above a download button and a later button,
 * all bound to UpdatePromptController's state so the binder redraws them on each change. The
 * download button runs DownloadUpdate, the later button runs PostponeUpdate, and OnShow runs once
 * every widget is bound.
 */
#include "ui/update_prompt_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvo {

namespace {
// This is the fixed width of the wrapped explanation; with the fixed-size layout it sets the
// dialog's width, and the length of the text sets its height.
constexpr int kTextWidth = 320;
}

UpdatePromptDialog::UpdatePromptDialog(Session& session, Shell& shell, QWidget* parent)
    : QDialog(parent),
      view_(this, session, [this] { QDialog::done(QDialog::Accepted); }),
      controller_(session, shell, view_),
      binder_(controller_.state()) {
  using C = UpdatePromptControl;
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  binder_.Bind(C::window, this, "window");
  auto* text = new QLabel(this);
  text->setWordWrap(true);
  text->setFixedWidth(kTextWidth);
  binder_.Bind(C::explanationLabel, text, "explanationLabel");
  auto* download = new QPushButton(this);
  auto* later = new QPushButton(this);
  binder_.Bind(C::downloadButton, download, "downloadButton");
  binder_.Bind(C::laterButton, later, "laterButton");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(download);
  buttons->addWidget(later);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(download, &QPushButton::clicked, [this] { controller_.DownloadUpdate(); });
  connect(later, &QPushButton::clicked, [this] { controller_.PostponeUpdate(); });
  controller_.OnShow();
}

}  // namespace tarvo
