// The demo of a program that does not hold the reference service (the Windows build): the
// service runs as a program of its own on this machine's loopback, named by TARVO_DEMO_SERVICE
// ("127.0.0.1:8080", "[::1]:8080"), and the machine is the demo's simulated one. The settings
// are kept apart from the user's own (under the registry key SOFTWARE\tarvovpnclient-demo).
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "backends/demo_run.h"
#include "demo/demo_backends.h"
#include "util/address_checks.h"

namespace tarvo {

namespace {

constexpr char kServiceVariable[] = "TARVO_DEMO_SERVICE";

std::string Variable(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

// "host:port" on loopback only: the demo's account and password go to this address.
std::string LoopbackServiceAddress() {
  const std::string address = Variable(kServiceVariable, "");
  if (address.empty())
    throw std::runtime_error(std::string("set ") + kServiceVariable +
                             " to the loopback address of a running tarvo-service "
                             "(for example 127.0.0.1:8080)");
  std::string_view host;
  std::string_view port;
  const std::size_t colon = address.rfind(':');
  if (colon != std::string::npos) {
    host = std::string_view(address).substr(0, colon);
    port = std::string_view(address).substr(colon + 1);
  }
  const bool portOk = !port.empty() && port.size() <= 5 &&
                      port.find_first_not_of("0123456789") == std::string_view::npos &&
                      std::stoi(std::string(port)) > 0 && std::stoi(std::string(port)) < 65536;
  const bool hostOk = host == "[::1]" || IsLoopbackIpv4(host);
  if (!portOk || !hostOk)
    throw std::runtime_error(std::string(kServiceVariable) + " is \"" + address +
                             "\": the demo's service must be on loopback (127.x.x.x:port or "
                             "[::1]:port)");
  return address;
}

class DemoServiceElsewhere : public DemoRun {
 public:
  explicit DemoServiceElsewhere(Deployment& deployment) {
    const std::string host = LoopbackServiceAddress();
    deployment.primaryCheckHost = host;
    deployment.fallbackServiceHost = host;
    deployment.accountHost = host;
    deployment.bannerHost = host;
  }

  std::unique_ptr<PlatformBackends> MakeBackends(Scheduler& scheduler) override {
    SettingsFiles files;
    files.registryBase = "SOFTWARE\\tarvovpnclient-demo";
    return std::make_unique<DemoBackends>(files, scheduler);
  }
  std::string UserName() const override { return Variable("TARVO_DEMO_USER", "demo"); }
  std::string Password() const override { return Variable("TARVO_DEMO_PASSWORD", "demo2026"); }
  std::filesystem::path DatabaseFile() const override { return {}; }
};

}  // namespace

std::unique_ptr<DemoRun> StartDemo(Deployment& deployment,
                                   const std::optional<std::filesystem::path>& database) {
  if (database)
    throw std::runtime_error(
        "--demo-db needs the service in this program; give the database to "
        "the running tarvo-service instead");
  return std::make_unique<DemoServiceElsewhere>(deployment);
}

void HandOverToDemoProgram(char**, bool) {}

}  // namespace tarvo
