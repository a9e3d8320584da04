#pragma once
// Notices when a bus client that started a connection leaves the bus (it ended, crashed, was
// killed, or its user logged out): the bus daemon says so in NameOwnerChanged, whatever way the
// process went.
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace sdbus {
class IConnection;
class IProxy;
}  // namespace sdbus

namespace tarvo::helper {

class ClientWatch {
 public:
  // `gone` runs on the bus loop with the unique name of a watched client that left.
  using Gone = std::function<void(const std::string& client)>;
  ClientWatch(sdbus::IConnection& connection, Gone gone);
  ~ClientWatch();

  // Starts watching `client` (a unique name); a client already gone is reported at once.
  void Watch(const std::string& client);
  void Forget(const std::string& client);
  bool Watching(const std::string& client) const { return clients_.count(client) != 0; }

 private:
  void NameOwnerChanged(const std::string& name, const std::string& oldOwner,
                        const std::string& newOwner);

  Gone gone_;
  std::unique_ptr<sdbus::IProxy> bus_;
  std::set<std::string> clients_;
};

}  // namespace tarvo::helper
