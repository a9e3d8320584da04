#pragma once
// The helper's object on the system bus: a narrow, typed interface in the domain's words, every
// call authorised through polkit and every argument checked before anything runs. It owns the
// machine's parts (dial-up, routes, the lock's firewall table, DNS and the journal of changes),
// remembers which bus client started a connection, and gives everything back when that client
// leaves the bus.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <sdbus-c++/Types.h>

#include "helper/client_watch.h"
#include "helper/polkit_authority.h"
#include "platform/helper_client/helper_bus_names.h"
#include "platform/linux/pppd_dialer.h"

namespace sdbus {
class IConnection;
class IObject;
}  // namespace sdbus

namespace tarvo::helper {

class HelperMachine;

class HelperService {
 public:
  // The machine's parts live for the service's lifetime; the per-machine settings (the journal,
  // the dial-up programs) are read from FileSettingsStore's per-machine folder.
  HelperService(sdbus::IConnection& connection, PolkitAuthority& authority);
  ~HelperService();

  // At start: gives back what a previous run left. Returns a line for the log.
  std::string GiveBackLeftovers();
  // At stop: every link hung up, the lock released, everything given back.
  std::string HangUpAndGiveBack();
  // Follows the links (a link that came up opens the lock to it; one that ended closes it);
  // called by the loop a few times a second.
  void FollowLinks();
  // Nothing is connected, locked or changed for a client, and no call came for `idle`.
  bool IdleFor(std::chrono::steady_clock::duration idle) const;

 private:
  struct Link {
    std::string owner;  // unique bus name of the client that dialled
    bool allTraffic = false;
    bool up = false;
    bool serverRoute = false;  // the link needs the route to its server the dial added
  };
  struct Caller {
    std::string name;
    uint32_t uid = 0;
  };

  void RegisterMethods();
  // The caller of the call being answered; refused when there is none.
  Caller Identify();
  // The caller, once polkit lets it take `action`.
  Caller Authorise(const char* action);
  Link& OwnedLink(const Caller& caller, uint32_t handle);

  uint32_t Connect(const std::string& server, const std::string& protocol, const std::string& user,
                   const std::string& password, bool allTraffic);
  void Disconnect(uint32_t handle);
  // Makes the machine ready for an L2TP dial (also done by every L2TP Connect); false when it
  // cannot dial L2TP.
  bool PrepareL2tp();
  bool PrepareL2tpDial();
  // The phase word, interface, client and server address, bytes sent and received, and the
  // failure word (helper_link_words.h).
  using LinkStateReply = std::tuple<std::string, std::string, std::string, std::string, uint64_t,
                                    uint64_t, std::string>;
  LinkStateReply LinkState(uint32_t handle);
  void Lock(const std::string& server, const std::vector<std::string>& serviceHosts);
  void Unlock();
  uint32_t AddGameRoutes(uint32_t handle,
                         const std::vector<sdbus::Struct<std::string, std::string>>& routes);
  void SetNameServers(const std::vector<std::string>& servers);
  std::string Restore();

  // The link ended: the lock back to itself alone, the default routes back from the tunnel,
  // the game routes gone.
  void EndLink(uint32_t handle);
  void HangUp(uint32_t handle);
  void ReleaseLock();
  // Everything the journal holds given back.
  std::string GiveEverythingBack();
  void ClientGone(const std::string& client);
  void ForgetIfUnused(const std::string& client);

  PolkitAuthority& authority_;
  std::unique_ptr<HelperMachine> machine_;
  std::unique_ptr<sdbus::IObject> object_;
  ClientWatch clients_;
  std::map<uint32_t, Link> links_;
  // Links that ended by themselves (a failed dial, a dropped link), with their last state, so
  // that their client still reads why; forgotten at the client's hang-up or when it leaves.
  struct EndedLink {
    std::string owner;
    tarvo::LinkState state;
  };
  std::map<uint32_t, EndedLink> ended_;
  std::optional<std::string> lockOwner_;
  std::optional<std::string> nameServersOwner_;  // the client whose name servers are set
  int dials_ = 0;
  std::chrono::steady_clock::time_point lastCall_ = std::chrono::steady_clock::now();
};

}  // namespace tarvo::helper
