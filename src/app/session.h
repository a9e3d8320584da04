#pragma once
// The process-wide session: every variable the windows, timers and engine share, under the
// names the rest of the code uses. Only the main thread writes it; the one exception,
// SpeedTestRunning, is read by the latency test's threads and is atomic.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "util/ini.h"

namespace tarvo {

struct LineRecord;  // a row of the line table (lines/line_record.h)

// Handle of a dial-up connection; 0 means none.
using RasHandle = uint64_t;

// Interface language values of LangMode.
enum : int { kLangUnset = 0, kLangSimplified = 1, kLangEnglish = 2, kLangTraditional = 3 };

struct Session {
  // Interface language: 2 English, 3 traditional Chinese, anything else simplified Chinese.
  int LangMode = kLangUnset;

  // Service discovery (bootstrap).
  std::string ServerHost;        // "host:port" of the service in use
  std::string BackupServerHost;  // the other candidate
  std::string LocalIp;           // the client's address as the service sees it
  std::string BypassIp;          // kept reachable outside the tunnel
  std::string UpdateVersion;     // "20.0" = a newer client exists
  std::string UpdateMode;        // "3" = the update is forced
  std::string UpdateUrl;
  std::string UpdateChoice;    // "2" = the user chose to download
  std::string GameRoutesFlag;  // "2" = per-game routing offered
  std::string IpChangeFlag;    // "2" = IP change settings shown

  // Account.
  bool LoginOk = false;
  std::string UserName;      // trimmed
  std::string UserPassword;  // trimmed
  std::string LoginReply;
  std::string UserKey, PassKey, ViewStr;
  std::string CheckKeyA, CheckKeyB;

  // Service pages, "http://" + ServerHost + path after a login.
  std::string PasswordUrl, RegisterUrl, TopUpUrl, TutorialUrl, FaqUrl, NoticeUrl, NewsUrl;

  // Catalogues.
  IniDocument LineListIni;
  IniDocument RouteListIni;

  // Counters and paths.
  int UpdateHintCount = 0;
  int ExpiryHintCount = 0;
  std::string ExeDir;  // program folder with a trailing "/"

  // Line selection and latency test.
  std::atomic<bool> SpeedTestRunning{false};
  int SavedAreaIndex = 0;
  std::string GameRouteId, GameName, GameLineArea, GameZone;
  std::string MainShowPending;  // "2" while the first-show work is due, "1" after

  // Link.
  RasHandle RasConnHandle = 0;
  bool VpnConnected = false;
  bool AccountCredentialsUsed = true;
  std::chrono::system_clock::time_point ConnectTime{};
  std::string UniqueId;
  std::string DialEntryName;
  std::string VpnServerAddress;
  std::string CheckCode;
  std::string LineMarkNum;
  std::weak_ptr<LineRecord> CurrentLineNode;
  int AutoRedialCount = 0;
  int HotkeyId = 0;

  // Routes changed by the client.
  bool GameRoutesAdded = false;
  bool BypassRouteAdded = false;
  bool DefaultRouteRemoved = false;
  bool ServerRouteAdded = false;

  // DNS.
  std::string SavedDnsServers;
  std::string DnsChangedFlag;  // "2" once written
  std::string SavedDnsSource;  // "2" NameServer, "3" DhcpNameServer

  // Stored preferences as the engine reads them ("2" on, "1" off).
  std::string AutoIpChangeOn, AutoIpChangeSeconds, AutoIpChangeCleanIe;
  std::string HotkeyOn, HotkeyName, HotkeyCleanIe;
  std::string AutoRedialOn, AutoRedialSeconds;
  std::string MinimizeOnConnect;
  std::string LocalLockOn;
};

}  // namespace tarvo
