#pragma once
// The front ends' connection to tarvo-helper on the system bus: one typed call for each of the
// helper's methods. The connection stays open while the front end runs, because the helper
// watches it: when it goes, the helper hangs up and gives the machine back.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/dialer.h"

namespace sdbus {
class IConnection;
class IProxy;
}  // namespace sdbus

namespace tarvo {

// A call the helper refused or that did not reach it: the D-Bus error's name
// ("net.tarvo.VpnClient.Helper1.Error.NotAuthorized") and its message.
class HelperCallError : public std::runtime_error {
 public:
  HelperCallError(std::string name, const std::string& message)
      : std::runtime_error(name + ": " + message), name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  // The helper refused an argument (as opposed to a right, an owner or the machine).
  bool InvalidArgument() const;
  bool NoSuchLink() const;

 private:
  std::string name_;
};

// What the helper says of a link.
struct HelperLinkState {
  tarvo::LinkState state;  // its phase, and why it failed
  std::string interfaceName;
  std::string clientAddress, serverAddress;
  uint64_t bytesSent = 0, bytesReceived = 0;
};

class HelperConnection {
 public:
  // The system bus ($DBUS_SYSTEM_BUS_ADDRESS or the machine's) is reached at the first call, and
  // the helper started by the bus then; each call raises HelperCallError when either cannot be.
  HelperConnection();
  ~HelperConnection();

  uint32_t Connect(const std::string& server, const std::string& protocol, const std::string& user,
                   const std::string& password, bool allTraffic);
  void Disconnect(uint32_t handle);
  HelperLinkState LinkState(uint32_t handle);
  bool PrepareL2tp();
  void Lock(const std::string& server, const std::vector<std::string>& serviceHosts);
  void Unlock();
  uint32_t AddGameRoutes(uint32_t handle,
                         const std::vector<std::pair<std::string, std::string>>& routes);
  void SetNameServers(const std::vector<std::string>& servers);
  // Everything the helper's journal holds given back; the helper's account of it.
  std::string Restore();

 private:
  sdbus::IProxy& Helper();

  std::unique_ptr<sdbus::IConnection> connection_;
  std::unique_ptr<sdbus::IProxy> helper_;
};

}  // namespace tarvo
