#pragma once
// The machine's services of one run, chosen together at start-up: the real ones, the helper's
// on behalf of an unprivileged front end, or the simulated ones of the demo and the tests.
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

}  // namespace tarvo
