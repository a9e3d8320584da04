#pragma once
// A main window controller over simulated platforms: virtual time, in-memory settings, the
// example deployment, a recording view, and helpers that write line lists with scrambled
// addresses. Shared by the line tests and the widget tests.
#include <string>

#include "app/main_window_controller.h"
#include "session/app_context.h"
#ifdef _WIN32
#include "platform/windows/winhttp_client.h"
#else
#include "platform/linux/curl_http_client.h"
#endif
#include "platform/sim/memory_settings_store.h"
#include "platform/sim/virtual_scheduler.h"
#include "support/recording_views.h"

namespace tarvo::testing {

// Every "{address}" of `text` replaced by the address in the scrambled form the service sends.
std::string WithScrambledAddresses(std::string text, const ScrambleScheme& scheme);

// The platforms, the session and the example deployment, ready for a MainWindowController.
struct MainWindowWorld {
  MainWindowWorld();
  // Stores a string value under the per-machine selections key.
  void StoreSelection(const std::string& name, const std::string& value);
  // The line list the session holds, from INI text with "{address}" placeholders.
  void SetLineList(const std::string& text);
  std::string Scrambled(const std::string& address) const;

  VirtualScheduler scheduler;
  MemorySettingsStore settings;
#ifdef _WIN32
  WinHttpClient http;
#else
  CurlHttpClient http;
#endif
  AppContext app;
  GameRoutes gameRoutes = GameRoutes(kRouteListCapacity);  // the route steps' game route list
};

}  // namespace tarvo::testing
