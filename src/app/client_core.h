#pragma once
// The client without its windows: the service conventions, the network layer (the binding to the
// network tables, the five route lists, DNS control), the main window's behaviour with its
// timers, and the account checks, put together over one platform bundle. The Qt program and the
// tests put windows on top of it; the platform bundle comes from the backends of the run (real
// or the demo's) plus the windows' scheduler, HTTP client and shell.
//
// The connection engine (engine()) is built from the parts below and hooks itself into the main
// window's operations (connect, disconnect, changeLine, the link's client address) and timers
// (Timer2, dialupstatus, dialupcheck, rast12, autodialstatus, autochangeline, onechangetime,
// statuscheck); the expiry check's verdict reaches it through the stop button.
//
// The parts still to come each join as one class built from the parts below, in the constructor
// (client_core.cpp, "Later parts"), and reach the windows only through the main window's
// operations and timer handlers:
// - the latency tests, over app() (pinger, scheduler, session) and main() (table, selection,
//   state): batchSpeedTest, singleSpeedTest and the handler of Timer1;
// - the settings window, over app() (settings store, hot keys), dns() and main(): settingsDialog,
//   with its window opened through the windows' side as the account dialogs are;
// - the shutdown, over app(), routes(), main() and the engine: closeQuery and shutdown.
#include <optional>
#include <string>

#include "account/account_checks.h"
#include "account/account_dialogs.h"
#include "app/app_context.h"
#include "app/main_window_controller.h"
#include "app/service_client.h"
#include "net/dns_control.h"
#include "net/route_steps.h"
#include "net/table_listings.h"
#include "vpn/vpn_engine.h"

namespace tarvo {

class ClientCore {
 public:
  // `app.platform` must hold every backend but the hot keys and the browser data; raises
  // std::invalid_argument naming the first one missing. `app` and `mainView` must outlive this.
  ClientCore(AppContext& app, MainWindowView& mainView);
  ClientCore(const ClientCore&) = delete;
  ClientCore& operator=(const ClientCore&) = delete;

  AppContext& app() { return app_; }
  ServiceClient& service() { return service_; }
  IpHelper& ipHelper() { return ipHelper_; }
  RouteSteps& routes() { return routes_; }
  DnsControl& dns() { return dns_; }
  MainWindowController& main() { return main_; }
  AccountChecks& checks() { return checks_; }
  VpnEngine& engine() { return engine_; }

  // The dialogs the account menu opens (the login window opens the same ones).
  void UseAccountDialogs(AccountDialogs& dialogs);

  // The hardware address of the default gateway's adapter, for the registration's identity.
  std::string GatewayMac();
  // The client-side address of the current VPN link, when the dialer reports one.
  std::optional<std::string> LinkClientAddress();

 private:
  static AppContext& Checked(AppContext& app);
  MainOperations Operations();

  AppContext& app_;
  ServiceClient service_;
  IpHelper ipHelper_;
  RouteSteps routes_;
  DnsControl dns_;
  MainWindowController main_;
  AccountChecks checks_;
  VpnEngine engine_;
};

}  // namespace tarvo
