#pragma once
// The main window on screen: draws the controller's WindowState<MainControl>, the line table,
// the embedded pages, the menus and the tray icon, and passes every user action to the
// controller's handlers.
#include <QMainWindow>
#include <QSystemTrayIcon>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/main_window_controller.h"

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QTabWidget;

namespace tarvo {

class LineTableModel;
class LineTableView;
class GameDialog;
class PagesProcess;

class MainWindow : public QMainWindow, public MainWindowView {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  // Draws `controller` and sends it the user's actions from now on; call once, before showing.
  // The controller must outlive the window, or the window must be detached first.
  void Attach(MainWindowController& controller);
  // Stops drawing the controller and sending it anything (also done at destruction).
  void Detach();

  // MainView
  void ShowMessage(MessageIcon icon, const std::string& text) override;
  bool AskYesNo(const std::string& text) override;
  void SetFocus(int control) override;
  void Repaint() override;
  void Close() override;
  void ShowBalloon(const std::string& title, const std::string& text, int timeoutMs) override;
  void MinimizeToTray() override;
  void RestoreFromTray() override;
  void CopyToClipboard(const std::string& text) override;
  void RunGameDialog(GameDialogController& dialog) override;

  // Message boxes and questions go here instead of modal boxes when set (tests).
  std::function<void(MessageIcon, const std::string&)> messageHook;
  std::function<bool(const std::string&)> questionHook;
  // Runs on the game dialog after it is built and before it is shown modally (tests).
  std::function<void(GameDialog&)> gameDialogHook;

  // The widget that draws a control (null for controls that are never seen).
  QWidget* widget(MainControl control) const;
  QAction* action(MainControl control) const;
  LineTableView* lineTable() const { return lineTable_; }
  LineTableModel* lineTableModel() const { return model_; }
  QSystemTrayIcon* trayIcon() const { return tray_; }
  QMenu* lineMenu() const { return linemenu_; }
  QWidget* clientArea() const { return centralWidget(); }
  // The embedded pages are drawn by the pages program, which runs only while the window is
  // shown: hidden in the tray, the window releases its pages and the program ends with the
  // browser's processes; the window's show brings them back, showing what they showed.
  bool pagesReleased() const { return pagesReleased_; }
  PagesProcess& pagesProcess() const { return *pagesProcess_; }

 signals:
  // The window accepted a close (also a close while it sat in the tray): the program ends.
  void closed();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildLayout();
  void BuildGamePage(QWidget* page);
  void BuildSelectionGroup(QWidget* parent);
  void BuildMenus();
  void BuildTray();
  void Connect();
  void Draw(MainControl control);
  void DrawAll();
  void DrawTabs();
  void TableChanged(LineTable::Change change, std::size_t row);
  void ShowFocusedRow();
  QAction* AddAction(QMenu* menu, MainControl control, void (MainWindowController::*handler)());

  void BuildPage(MainControl control, QWidget* parent, const QRect& rect);
  void ReleasePages();
  void RestorePages();

  MainWindowController* controller_ = nullptr;
  std::map<MainControl, QWidget*> widgets_;
  std::map<MainControl, QAction*> actions_;
  PagesProcess* pagesProcess_ = nullptr;
  bool pagesReleased_ = true;  // no pages program runs before the first show
  QTabWidget* gameTabs_ = nullptr;
  QComboBox* areaList_ = nullptr;
  QComboBox* lineList_ = nullptr;
  QLineEdit* lineSearchText_ = nullptr;
  LineTableView* lineTable_ = nullptr;
  LineTableModel* model_ = nullptr;
  QMenu* linemenu_ = nullptr;
  QMenu* taskmenu1_ = nullptr;
  QSystemTrayIcon* tray_ = nullptr;
  bool drawing_ = false;  // widgets are being set from the state: their signals are not user input
};

}  // namespace tarvo
