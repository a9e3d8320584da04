#pragma once
// The client without its windows: the service conventions, the network layer (the binding to the
// network tables, the five route lists, DNS control), the main window's behaviour with its
// timers, and the account checks, put together over one platform bundle. The Qt program and the
// tests put windows on top of it; the platform bundle comes from the backends of the run (real
// or the demo's) plus the windows' scheduler, HTTP client and shell.
//
// The latency tests, the IP-change hot key, the settings window, the connection engine and the
// shutdown are built here. The engine (engine()) sits behind the main window's presenter
// (linkPresenter()), which maps the window's connect, disconnect and IP change to it and what it
// reports to the window (other front ends may listen too: linkObservers()); the hot key runs its one-key IP change, a link that comes up ends the
// batch latency test, and the expiry check's verdict reaches it through the stop button. The shutdown
// answers the main window's close (closeQuery, shutdown); the route steps keep their journal in
// the per-machine settings, from which RestoreFromJournal gives back what a killed run left
// (with the lock's firewall table and the name servers).
#include <optional>
#include <string>

#include <functional>

#include "account/account_checks.h"
#include "account/account_dialogs.h"
#include "app/latency_tests.h"
#include "app/main_link_presenter.h"
#include "app/main_window_controller.h"
#include "app/shutdown.h"
#include "net/dns_control.h"
#include "net/machine_restore.h"
#include "net/route_journal.h"
#include "net/route_steps.h"
#include "net/settings_controller.h"
#include "net/table_listings.h"
#include "service_client/service_client.h"
#include "session/app_context.h"
#include "vpn/ip_change_hotkey.h"
#include "vpn/vpn_engine.h"

namespace tarvo {

class ClientCore {
 public:
  // `app.platform` must hold every backend but the hot keys and the browser data (without hot
  // keys, the IP-change hot key is unavailable); raises
  // std::invalid_argument naming the first one missing. `app` and `mainView` must outlive this.
  ClientCore(AppContext& app, MainWindowView& mainView);
  ~ClientCore();
  ClientCore(const ClientCore&) = delete;
  ClientCore& operator=(const ClientCore&) = delete;

  AppContext& app() { return app_; }
  ServiceClient& service() { return service_; }
  IpHelper& ipHelper() { return ipHelper_; }
  RouteSteps& routes() { return routes_; }
  DnsControl& dns() { return dns_; }
  MainWindowController& main() { return main_; }
  AccountChecks& checks() { return checks_; }
  IpChangeHotkey& hotkey() { return hotkey_; }
  LatencyTests& latency() { return latency_; }
  MainLinkPresenter& linkPresenter() { return linkPresenter_; }
  // Who the engine reports to: the main window's presenter, and whoever adds itself (the
  // command line's).
  LinkObservers& linkObservers() { return linkObservers_; }
  VpnEngine& engine() { return engine_; }
  // Where the engine's connects take their line from: the main window's presenter, unless another
  // front end chooses (the command line's chooser); null gives the choice back to the window.
  // `chooser` must outlive its use.
  void UseLineChooser(LineChooser* chooser) { chooser_.Use(chooser); }
  Shutdown& shutdown() { return shutdown_; }
  RouteJournal& journal() { return journal_; }

  // The dialogs the account menu opens (the login window opens the same ones).
  void UseAccountDialogs(AccountDialogs& dialogs);
  // How the windows' side shows the settings window over a controller that lives while it is
  // open; every opening loads the stored values afresh.
  using SettingsWindowRunner = std::function<void(SettingsController&)>;
  void UseSettingsWindow(SettingsWindowRunner run);
  // Where the main window's top-left corner is on the screen (the speed-test dialog opens
  // beside it).
  void UseMainWindowOrigin(SingleSpeedTest::WindowOrigin origin) { origin_ = std::move(origin); }

  // The start-up work after a successful login: the stored preferences into the session, the
  // hot key taken when it is on.
  void AfterLogin();

  // Gives back what a run that ended without its restore left changed (dial-up processes,
  // routes, the lock's firewall table, name servers), from the journals alone (no login needed).
  MachineRestoreReport RestoreFromJournal();

  // The hardware address of the default gateway's adapter, for the registration's identity.
  std::string GatewayMac();
  // The client-side address of the current VPN link, when the dialer reports one.
  std::optional<std::string> LinkClientAddress();

 private:
  // Hands the engine's questions to the chooser in use.
  class ChooserInUse : public LineChooser {
   public:
    explicit ChooserInUse(LineChooser& window) : window_(window) {}
    void Use(LineChooser* chooser) { chosen_ = chooser; }
    ConnectRequest ChosenLine() override { return Current().ChosenLine(); }
    std::weak_ptr<LineRecord> FocusLineTable() override { return Current().FocusLineTable(); }
    std::shared_ptr<LineRecord> ChooseRowAfter(const LineRecord* current) override {
      return Current().ChooseRowAfter(current);
    }

   private:
    LineChooser& Current() { return chosen_ ? *chosen_ : window_; }
    LineChooser& window_;
    LineChooser* chosen_ = nullptr;
  };

  static AppContext& Checked(AppContext& app);
  MainOperations Operations();

  AppContext& app_;
  ServiceClient service_;
  IpHelper ipHelper_;
  RouteJournal journal_;
  RouteSteps routes_;
  DnsControl dns_;
  MainWindowController main_;
  AccountChecks checks_;
  IpChangeHotkey hotkey_;
  SingleSpeedTest::WindowOrigin origin_;
  LatencyTests latency_;
  SettingsWindowRunner runSettings_;
  MainLinkPresenter linkPresenter_;
  ChooserInUse chooser_;
  LinkObservers linkObservers_;
  VpnEngine engine_;
  Shutdown shutdown_;
};

}  // namespace tarvo
