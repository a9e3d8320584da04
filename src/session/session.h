#pragma once
// The state one run of the client shares between its windows, timers and engine, in parts with
// one owner each. Only the main thread writes it; the one exception, the latency test's running
// flag, is read by the test's threads and is atomic.
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dialer.h"
#include "protocol/texts.h"
#include "util/ini.h"

namespace tarvo {

struct LineRecord;  // a row of the line table (lines/line_record.h)

// Where the service is and what it offers this client; written by the bootstrap, the host by
// the failover of the service conventions too.
struct ServiceAddresses {
  std::string host;           // "host:port" of the service in use
  std::string backupHost;     // the other candidate
  std::string clientAddress;  // the client's address as the service sees it
  std::string bypassAddress;  // kept reachable outside the tunnel
  std::string updateVersion;  // "20.0" = a newer client exists
  bool updateForced = false;
  std::string updateUrl;
  bool updateChosen = false;       // the user chose to download (the update prompt's outcome)
  bool gameRoutesOffered = false;  // per-game routing offered
  bool ipChangeOffered = false;    // the IP change settings shown
};

// The account of the login; written by the login.
struct AccountState {
  bool loggedIn = false;
  std::string userName;  // trimmed
  std::string password;  // trimmed
  std::string loginReply;
  std::string userKey, passKey, viewKey;
  std::string checkKeyA, checkKeyB;
  int updateHintCount = 0;
  int expiryHintCount = 0;
};

// The service's pages, "http://" + host + path after a login.
struct ServicePages {
  std::string password, registration, topUp, tutorial, faq, notice, news;
};

// The line list and the route list as the service sent them.
struct Catalogue {
  IniDocument lineList;
  IniDocument routeList;
};

// The main window's first show: not yet, its start-up work due, done.
enum class FirstShow { NotYet, Due, Done };

// The main window's choice of game, area and line, and its latency tests.
struct LineChoice {
  std::atomic<bool> speedTestRunning{false};
  int savedAreaIndex = 0;
  std::string gameRouteId, gameName, gameLineArea, gameZone;
  FirstShow firstShow = FirstShow::NotYet;
};

// The link: dialled, up, and what the engine keeps of it.
struct LinkRecord {
  LinkId link = 0;  // the link dialled last; 0 when none
  bool connected = false;
  bool accountCredentialsUsed = true;
  std::chrono::system_clock::time_point connectTime{};
  std::string uniqueId;
  std::string entryName;      // the dial-up entry's name
  std::string serverAddress;  // the server as the entry holds it
  std::string checkCode;
  std::string lineGroupCode;
  std::weak_ptr<LineRecord> currentLine;
  int redialCount = 0;
};

// Where the name servers saved before a change came from.
enum class SavedDnsSource { None, NameServer, DhcpNameServer };

// What the client changed on the machine and must give back.
struct ChangesToGiveBack {
  bool gameRoutesAdded = false;
  bool bypassRouteAdded = false;
  bool defaultRouteRemoved = false;
  bool serverRouteAdded = false;
  std::string savedDnsServers;
  bool dnsChanged = false;  // once the client wrote name servers
  SavedDnsSource savedDnsSource = SavedDnsSource::None;
};

// The network lock as the preferences set it: not read before the stored preferences are, when
// a connect neither engages nor releases it.
enum class NetworkLock { NotRead, On, Off };

// The stored preferences as the engine reads them. An interval is empty when its text is not a
// whole number of seconds.
struct Preferences {
  bool autoIpChangeOn = false;
  std::optional<int> autoIpChangeSeconds;
  bool autoIpChangeClearsBrowser = false;
  bool hotkeyOn = false;
  std::string hotkeyName;
  bool hotkeyClearsBrowser = false;
  bool autoRedialOn = false;
  std::optional<int> autoRedialSeconds;
  bool minimizeOnConnect = false;
  NetworkLock networkLock = NetworkLock::NotRead;
};

// An interval's text in seconds: blanks around it are ignored (the settings window's check,
// ExactIntervalSeconds, allows none); empty for anything else than a whole number.
std::optional<int> IntervalSeconds(std::string_view text);

struct Session {
  // Interface language: kLangEnglish, kLangTraditional, anything else simplified Chinese.
  int language = kLangUnset;
  std::string programFolder;  // with a trailing "/"
  int hotkeyId = 0;           // the IP-change hot key's registration

  ServiceAddresses service;
  AccountState account;
  ServicePages pages;
  Catalogue catalogue;
  LineChoice lines;
  LinkRecord link;
  ChangesToGiveBack changes;
  Preferences preferences;
};

}  // namespace tarvo
