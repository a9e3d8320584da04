/*
 * Runs the demo's reference service in-process. The constructor makes a fresh temporary folder and
 * either uses a given database or creates one in that folder. It then starts the service on
 * loopback and points the deployment's four hosts at it. The destructor stops the service before
 * deleting the folder, so a given database that lies outside the folder is kept.
 */
#include "demo/demo_environment.h"

#include <cstdlib>
#include <stdexcept>

#include "reference_service.h"

namespace tarvo {

namespace fs = std::filesystem;

namespace {

fs::path FreshTemporaryFolder() {
  std::string pattern = (fs::temp_directory_path() / "tarvo-demo-XXXXXX").string();
  // mkdtemp fills in the XXXXXX of the pattern in place, which is why the pattern is a mutable
  // string and is returned as the new folder's path.
  if (!::mkdtemp(pattern.data()))
    throw std::runtime_error("cannot create a temporary folder for the demo");
  return pattern;
}

}  // namespace

fs::path DemoEnvironment::SettingsDir() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data && *data) return fs::path(data) / "tarvovpnclient-demo";
  const char* home = std::getenv("HOME");
  // With HOME unset or empty, the path falls back to the current folder.
  return fs::path(home && *home ? home : ".") / ".local" / "share" / "tarvovpnclient-demo";
}

struct DemoEnvironment::Impl {
  fs::path folder;
  fs::path database;
  std::unique_ptr<service::ReferenceService> service;
};

std::string DemoEnvironment::UserName() {
  return service::kDemoUser;
}
std::string DemoEnvironment::Password() {
  return service::kDemoPassword;
}

DemoEnvironment::DemoEnvironment(Deployment& deployment, std::optional<fs::path> database)
    : impl_(std::make_unique<Impl>()) {
  impl_->folder = FreshTemporaryFolder();
  if (database) {
    if (!fs::is_regular_file(*database))
      throw std::runtime_error("no database file " + database->string());
    impl_->database = *database;
  } else {
    impl_->database = impl_->folder / "demo.sqlite";
    service::CreateDemoDatabase(impl_->database, deployment);
  }
  impl_->service =
      std::make_unique<service::ReferenceService>(deployment, impl_->database, "127.0.0.1", 0);
  impl_->service->Start();
  std::string host = impl_->service->HostAndPort();
  deployment.primaryCheckHost = host;
  deployment.fallbackServiceHost = host;
  deployment.accountHost = host;
  deployment.bannerHost = host;
}

fs::path DemoEnvironment::DatabaseFile() const {
  return impl_->database;
}

DemoEnvironment::~DemoEnvironment() {
  if (impl_->service) impl_->service->Stop();
  impl_->service.reset();
  std::error_code ec;
  fs::remove_all(impl_->folder, ec);
}

}  // namespace tarvo
