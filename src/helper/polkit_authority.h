#pragma once
// Who may ask the helper for what: polkit decides, for the bus client that sent the call. The
// helper asks the polkit authority on the system bus about the caller's unique bus name (so the
// answer is about that very process, whatever it claims), one action per kind of change.
#include <memory>
#include <string>

namespace sdbus {
class IConnection;
class IProxy;
}  // namespace sdbus

namespace tarvo::helper {

// Dial-up and hang-up.
inline constexpr char kConnectAction[] = "net.tarvo.vpnclient.connect";
// The network lock, game routes, name servers and the restore.
inline constexpr char kChangeNetworkAction[] = "net.tarvo.vpnclient.change-network";

class PolkitAuthority {
 public:
  // Talks to the authority over its own connection to the system bus.
  PolkitAuthority();
  ~PolkitAuthority();

  // Whether polkit lets the bus client `caller` (a unique name, ":1.42") take `action`; a
  // caller that may authenticate is asked by its desktop's agent. False when the authority
  // cannot be reached or does not answer (nothing is allowed by default).
  bool Allows(const std::string& caller, const std::string& action);

 private:
  std::unique_ptr<sdbus::IConnection> connection_;
  std::unique_ptr<sdbus::IProxy> authority_;
};

}  // namespace tarvo::helper
