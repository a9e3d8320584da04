#pragma once
// The game dialog: two service pages, drawn by the pages program while the dialog is shown, and
// the "all other games" tab. Every navigation of either page is handed to the controller; one
// that reports a game choice is kept from loading, since the dialog closes on it.
#include <QDialog>
#include <QUrl>
#include <functional>

#include "lines/game_selection.h"
#include "views/views.h"

class QLabel;
class QPushButton;
class QTabWidget;

namespace tarvo {

// The address of a navigation in its encoded form, but with every "#" the page wrote inside the
// fragment kept as a "#": blanks, quotation marks and non-ASCII characters stay percent-encoded,
// and so do the escapes the page wrote ("%23", "%3D", "%20"). The game choice is split on the
// plain delimiters and each value decoded afterwards, so nothing inside a value can end it.
QString GameAddressText(const QUrl& url);

class PageView;
class PagesProcess;

class GameDialog : public QDialog, public WindowView {
  Q_OBJECT

 public:
  // `title` captions its message boxes (the application title).
  GameDialog(GameDialogController& controller, QString title, QWidget* parent = nullptr);

  // WindowView
  void ShowMessage(MessageIcon icon, const std::string& text) override;
  bool AskYesNo(const std::string& text) override;
  void SetFocus(int control) override;
  void Repaint() override;
  void Close() override;

  // A completed navigation of either page, by its navigation text.
  void NavigationCompleted(const QString& address);

  // Message boxes go here instead of a modal box when set (tests).
  std::function<void(MessageIcon, const std::string&)> messageHook;

  QTabWidget* tabs() const { return tabs_; }
  PageView* page(int n) const { return n == 0 ? hotGamesPage_ : gameListPage_; }
  QPushButton* allGamesButton() const { return allOtherGamesButton_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Draw();

  GameDialogController& controller_;
  QString title_;
  QTabWidget* tabs_;
  PagesProcess* pages_;
  PageView* hotGamesPage_;
  PageView* gameListPage_;
  QLabel* hintLabel_;
  QPushButton* allOtherGamesButton_;
  bool closing_ = false;
};

}  // namespace tarvo
