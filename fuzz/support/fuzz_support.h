#pragma once
// What the fuzz targets share: the example deployment, a check that ends the run with a message
// when a property of a reader does not hold, a reader of the input in parts, and quiet stand-ins
// for the service's HTTP and for windows, so that controllers read a reply exactly as they do in
// the programs.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/main_window_controller.h"
#include "platform/http_client.h"
#include "platform/sim/memory_settings_store.h"
#include "platform/sim/virtual_scheduler.h"
#include "protocol/deployment.h"
#include "protocol/game_routes.h"
#include "session/app_context.h"
#include "session/session.h"
#include "views/views.h"

#ifndef TARVO_SOURCE_DIR
#error "TARVO_SOURCE_DIR must name the source tree"
#endif

namespace tarvo::fuzz {

// The deployment of config/deploy.example.ini, read once.
inline const Deployment& ExampleDeployment() {
  static const Deployment deployment =
      LoadDeployment(TARVO_SOURCE_DIR "/config/deploy.example.ini");
  return deployment;
}

// Ends the run (a crash to libFuzzer) when `holds` is false.
inline void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "property does not hold: %s\n", what);
  std::abort();
}

inline std::string_view AsText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The input as parts: a leading byte, then texts separated by a NUL byte (a format of our own
// for targets that need more than one value; seeds are written in it).
class InputParts {
 public:
  InputParts(const uint8_t* data, size_t size) : rest_(AsText(data, size)) {}

  // The first byte (0 when the input is empty); call before Next.
  uint8_t Byte() {
    if (rest_.empty()) return 0;
    uint8_t b = static_cast<uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return b;
  }
  // The text up to the next NUL byte, or the rest.
  std::string Next() {
    std::size_t end = rest_.find('\0');
    std::string part(rest_.substr(0, end));
    rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
    return part;
  }
  bool Done() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

// HTTP that answers a request whose address contains a key of `replies` with that reply (the
// first such key in key order), and fails every other request.
class CannedHttp : public HttpClient {
 public:
  std::map<std::string, std::string> replies;
  std::vector<std::string> requested;

  HttpResponse Get(const std::string& url, const HttpRequestOptions&) override {
    return Answer(url);
  }
  HttpResponse PostForm(const std::string& url, const std::vector<FormField>&,
                        const HttpRequestOptions&) override {
    return Answer(url);
  }

 private:
  HttpResponse Answer(const std::string& url) {
    requested.push_back(url);
    for (const auto& [part, body] : replies)
      if (url.find(part) != std::string::npos) return {true, 200, body};
    return {false, 404, {}};
  }
};

// Windows that show nothing and answer every question with Yes.
template <typename Base>
class QuietViewBase : public Base {
 public:
  void ShowMessage(MessageIcon, const std::string& text) override { shown.push_back(text); }
  bool AskYesNo(const std::string&) override { return true; }
  void SetFocus(int) override {}
  void Repaint() override {}
  void Close() override {}
  std::vector<std::string> shown;
};

class QuietMainView : public QuietViewBase<MainWindowView> {
 public:
  void ShowBalloon(const std::string&, const std::string& text, int) override {
    shown.push_back(text);
  }
  void MinimizeToTray() override {}
  void RestoreFromTray() override {}
  void CopyToClipboard(const std::string&) override {}
  void RunGameDialog(GameDialogController&) override {}
};

using QuietWindowView = QuietViewBase<WindowView>;

// Interface language from an input byte: unset, simplified, English or traditional.
inline int LangModeOf(uint8_t byte) {
  return byte % 4;
}

// Simulated platforms and canned HTTP, logged in to "service.test" (the backup "backup.test") as
// "demo".
struct ClientPlatform {
  static constexpr const char* kServiceHost = "service.test:8199";
  static constexpr const char* kBackupHost = "backup.test:8199";

  explicit ClientPlatform(int langMode) {
    app.deployment = ExampleDeployment();
    app.platform.scheduler = &scheduler;
    app.platform.settings = &settings;
    app.platform.http = &http;
    app.session.language = langMode;
    app.session.service.host = kServiceHost;
    app.session.service.backupHost = kBackupHost;
    app.session.account.userName = "demo";
    app.session.account.password = "demo2026";
    app.session.account.loggedIn = true;
  }

  VirtualScheduler scheduler;
  MemorySettingsStore settings;
  CannedHttp http;
  AppContext app;
};

// The main window's controller over those platforms, for targets that feed a reply through the
// controllers that read it.
struct ClientWorld : ClientPlatform {
  explicit ClientWorld(int langMode) : ClientPlatform(langMode) { main.ApplyLanguage(langMode); }

  GameRoutes gameRoutes = GameRoutes(256);
  QuietMainView view;
  MainWindowController main{app, view, gameRoutes};
};

}  // namespace tarvo::fuzz
