/*
 * Builds the client core from one application context. It first checks the platform bundle, then
 * constructs the members in declaration order and wires the callbacks that join them. The
 * constructor binds the network tables, gives the route steps their journal and fills the main
 * window's operations. The destructor unhooks the presenter and the account checks before any
 * member is destroyed.
 */
#include "app/client_core.h"

#include <stdexcept>

#include "account/account_keys.h"
#include "net/gateway_mac.h"
#include "platform/dialer.h"
#include "platform/shell.h"

namespace tarvo {

AppContext& ClientCore::Checked(AppContext& app) {
  const Platform& p = app.platform;
  // Eleven backends are required; the firewall, the hot keys and the browser data may be null.
  const std::pair<const void*, const char*> required[] = {
      {p.scheduler, "scheduler"}, {p.settings, "settings"}, {p.secrets, "secrets"},
      {p.http, "http"},           {p.net, "net"},           {p.dns, "dns"},
      {p.pinger, "pinger"},       {p.dialer, "dialer"},     {p.l2tp, "l2tp"},
      {p.shell, "shell"},         {p.system, "system"},
  };
  for (const auto& [backend, name] : required)
    if (!backend) throw std::invalid_argument(std::string("the platform has no ") + name);
  return app;
}

// Checked runs in the initializer of app_, the first member, so a missing backend throws before
// any other member dereferences a platform pointer. The latency lambda reads origin_, which stays
// empty until UseMainWindowOrigin and yields WindowPoint{} until then.
ClientCore::ClientCore(AppContext& app, MainWindowView& mainView)
    : app_(Checked(app)),
      service_(*app.platform.http, app.session, app.deployment),
      ipHelper_(*app.platform.net),
      journal_(*app.platform.settings),
      routes_(ipHelper_, app.session),
      dns_(ipHelper_, routes_.gameRoutes, app.session, *app.platform.settings, app.platform.dns),
      main_(app, mainView, routes_.gameRoutes, Operations()),
      checks_(mainView, main_.state(), service_, [this] { main_.DisconnectLink(); }),
      hotkey_(app.session, app.platform.hotkeys),
      latency_(app, main_, mainView, [this] { return origin_ ? origin_() : WindowPoint{}; }),
      linkPresenter_(main_, mainView, [this] { latency_.batch().End(); }),
      chooser_(linkPresenter_),
      engine_(LinkParts{app, linkObservers_, chooser_, routes_, service_, main_}),
      shutdown_(app.session, *app.platform.settings, routes_, &journal_, main_,
                ShutdownSteps{[this] { engine_.StopTimers(); },
                              [this] { hotkey_.ReleaseHotkey(); },
                              [this] { latency_.batch().Close(); },
                              [this] { engine_.HangUpAndDeleteEntry(); },
                              {},
                              [this] { RestoreFromJournal(); }}) {
  main_.UseAccountChecks(&checks_);
  linkObservers_.Add(linkPresenter_);
  linkPresenter_.Attach(engine_);
  // The network tables are bound once, before the login; a failed binding is tried again by
  // each listing.
  ipHelper_.BindIpHelper();
  routes_.KeepJournal(&journal_);
  // Name servers go to the link the machine's default route ran on before the client set it
  // aside; while none is set aside, DNS control looks at the current default route.
  dns_.SetLocalLinkFinder([this]() -> std::optional<std::string> {
    // When no default device was set aside, the finder yields nullopt.
    std::optional<std::string> device = routes_.OriginalDefaultDevice();
    if (!device) return std::nullopt;
    return AdapterRegistryName(*device);
  });
  // The dialer pointer is copied into the lambda; Checked has already ensured it is non-null.
  journal_.UseProcessEnder([dialer = app.platform.dialer](const StartedProcess& process) {
    return dialer->EndStartedProcess(process);
  });

  main_.operations().settingsDialog = [this] {
    // Without a runner from UseSettingsWindow, the menu item does nothing. Otherwise a fresh
    // controller lives only for the runner's call, and a missing link address reaches it as empty
    // text.
    if (!runSettings_) return;
    SettingsController settings(app_.session, *app_.platform.settings, hotkey_, &dns_,
                                [this] { return LinkClientAddress().value_or(""); });
    runSettings_(settings);
  };

  // Every press of the hot key is the one-key IP change.
  hotkey_.SetOneChangeLine([this] { main_.ChangeIp(); });

  main_.operations().closeQuery = [this] { return shutdown_.MayClose(); };
  main_.operations().shutdown = [this] { shutdown_.RestoreSequence(); };
}

// Members are destroyed in reverse order, so the engine goes before the presenter and the account
// checks before the main window; detaching in the body runs before either of them goes.
ClientCore::~ClientCore() {
  // The main window lets go of the engine before the engine goes, and of the account checks.
  linkPresenter_.Detach();
  main_.UseAccountChecks(nullptr);
}

MachineRestoreReport ClientCore::RestoreFromJournal() {
  return GiveMachineBack(MachineChanges{journal_, routes_, *app_.platform.settings,
                                        app_.platform.firewall, app_.platform.dns});
}

void ClientCore::UseSettingsWindow(SettingsWindowRunner run) {
  runSettings_ = std::move(run);
}

void ClientCore::AfterLogin() {
  LoadPreferencesAtStartup(app_.session, *app_.platform.settings, hotkey_);
}

// This runs while main_ is being built. The lambdas only capture this, and dns_, which
// readLocalDns uses, is constructed before main_.
MainOperations ClientCore::Operations() {
  MainOperations ops;
  ops.deriveCheckKeys = [this] { DeriveCheckKeys(app_.session, app_.deployment); };
  ops.readLocalDns = [this] { dns_.SaveLocalNameServers(); };
  ops.openUrl = [this](const std::string& url) { app_.platform.shell->OpenUrl(url); };
  ops.linkClientAddress = [this] { return LinkClientAddress(); };
  return ops;
}

// The lambdas hold a reference to `dialogs`, so it must outlive the main window's use of these
// operations.
void ClientCore::UseAccountDialogs(AccountDialogs& dialogs) {
  MainOperations& ops = main_.operations();
  ops.registerDialog = [&dialogs] { dialogs.ShowRegistration(); };
  ops.topUpDialog = [&dialogs] { dialogs.ShowTopUp(); };
  ops.passwordDialog = [&dialogs] { dialogs.ShowPasswordChange(); };
}

std::string ClientCore::GatewayMac() {
  return ::tarvo::GatewayMac(ipHelper_);
}

std::optional<std::string> ClientCore::LinkClientAddress() {
  // Returns nullopt when the dialer knows no addresses for the session's link.
  std::optional<LinkAddresses> addresses = app_.platform.dialer->Addresses(app_.session.link.link);
  if (!addresses) return std::nullopt;
  return addresses->local;
}

}  // namespace tarvo
