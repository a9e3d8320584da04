// The demo of a build without the reference service: the demo runs that service in-process, so
// here it cannot start and says why. The constructor always raises, so the other members are
// never reached.
#include <stdexcept>

#include "demo/demo_environment.h"

namespace tarvo {

namespace fs = std::filesystem;

struct DemoEnvironment::Impl {};

DemoEnvironment::DemoEnvironment(Deployment&, std::optional<fs::path>) {
  throw std::runtime_error(
      "this build has no demo: it was built without the reference service (TARVO_SERVICE=OFF)");
}

DemoEnvironment::~DemoEnvironment() = default;

fs::path DemoEnvironment::SettingsDir() {
  return {};
}
std::string DemoEnvironment::UserName() {
  return {};
}
std::string DemoEnvironment::Password() {
  return {};
}
fs::path DemoEnvironment::DatabaseFile() const {
  return {};
}

}  // namespace tarvo
