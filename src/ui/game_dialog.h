#pragma once
// The game dialog: two service pages in embedded browsers and the "all other games" tab. Every
// navigation of either page is handed to the controller; one that reports a game choice is
// kept from loading, since the dialog closes on it.
#include <QDialog>
#include <QUrl>
#include <QWebEnginePage>
#include <functional>

#include "app/views.h"
#include "lines/game_selection.h"

class QLabel;
class QPushButton;
class QTabWidget;
class QWebEngineView;

namespace tarvo {

// The address of a navigation in its encoded form, but with every "#" the page wrote inside the
// fragment kept as a "#": blanks, quotation marks and non-ASCII characters stay percent-encoded,
// and so do the escapes the page wrote ("%23", "%3D", "%20"). The game choice is split on the
// plain delimiters and each value decoded afterwards, so nothing inside a value can end it.
QString GameAddressText(const QUrl& url);

// A page of the dialog: reports each navigation request of its frames, and refuses those that
// report a choice. Pages the service opens in a new window are reported the same way.
class GamePage : public QWebEnginePage {
  Q_OBJECT

 public:
  using Reporter = std::function<bool(const QUrl&)>;  // true: the navigation reported a choice
  GamePage(Reporter reporter, QObject* parent);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  QWebEnginePage* createWindow(WebWindowType type) override;

 private:
  Reporter reporter_;
};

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

  // A completed navigation of either page.
  void NavigationCompleted(const QUrl& url);

  // Message boxes go here instead of a modal box when set (tests).
  std::function<void(MessageIcon, const std::string&)> messageHook;

  QTabWidget* tabs() const { return tabs_; }
  QWebEngineView* page(int n) const { return n == 0 ? hotGamesPage_ : gameListPage_; }
  QPushButton* allGamesButton() const { return allOtherGamesButton_; }

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool Report(const QUrl& url);
  void Draw();

  GameDialogController& controller_;
  QString title_;
  QTabWidget* tabs_;
  QWebEngineView* hotGamesPage_;
  QWebEngineView* gameListPage_;
  QLabel* hintLabel_;
  QPushButton* allOtherGamesButton_;
  bool closing_ = false;
};

}  // namespace tarvo
