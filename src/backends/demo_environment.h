#pragma once
// The demo: the reference service on a free loopback port with a fresh demo database in a new
// temporary folder, every host of the deployment pointed at it, and the settings kept under
// the user's own data folder. Needs no root and no VPN server.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "protocol/deployment.h"

namespace tarvo {

class DemoEnvironment {
 public:
  // Starts the service and points `deployment` at it; raises std::runtime_error when the demo
  // cannot start. With `database`, the service answers from that existing database (kept when
  // the demo ends) instead of a fresh demo database.
  explicit DemoEnvironment(Deployment& deployment,
                           std::optional<std::filesystem::path> database = std::nullopt);
  ~DemoEnvironment();
  DemoEnvironment(const DemoEnvironment&) = delete;
  DemoEnvironment& operator=(const DemoEnvironment&) = delete;

  // $XDG_DATA_HOME/tarvovpnclient-demo, or ~/.local/share/tarvovpnclient-demo.
  static std::filesystem::path SettingsDir();

  static std::string UserName();
  static std::string Password();

  // The demo's database, for changing what the service answers while the demo runs.
  std::filesystem::path DatabaseFile() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvo
