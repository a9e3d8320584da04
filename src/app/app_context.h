#pragma once
// What the controllers share: the session, the deployment settings, and the platform backends
// chosen at start-up (real ones, or the simulated ones of the demo and the tests).
#include "app/session.h"
#include "protocol/deployment.h"

namespace tarvo {

class Scheduler;
class SettingsStore;
class SecretStore;
class HttpClient;
class NetTables;
class DnsApplier;
class Firewall;
class Pinger;
class Dialer;
class L2tpSystem;
class Hotkeys;
class Shell;
class BrowserData;
class SystemInfo;

struct Platform {
  Scheduler* scheduler = nullptr;
  SettingsStore* settings = nullptr;
  SecretStore* secrets = nullptr;
  HttpClient* http = nullptr;
  NetTables* net = nullptr;
  DnsApplier* dns = nullptr;
  Firewall* firewall = nullptr;  // the network lock's table; none: the lock is routes only
  Pinger* pinger = nullptr;
  Dialer* dialer = nullptr;
  L2tpSystem* l2tp = nullptr;
  Hotkeys* hotkeys = nullptr;
  Shell* shell = nullptr;
  BrowserData* browser = nullptr;
  SystemInfo* system = nullptr;
};

struct AppContext {
  Session session;
  Deployment deployment;
  Platform platform;
};

}  // namespace tarvo
