#pragma once
// The dial-up backend of a front end that runs as the user: the profiles and their credentials
// stay in this process's memory until the dial, which tarvo-helper makes (it checks the server,
// the protocol and the credentials itself). Phases, addresses and counters come from the helper;
// a server's host name is looked up here, as any user may.
#include <map>
#include <optional>
#include <string>

#include "platform/dialer.h"
#include "platform/helper_client/helper_connection.h"
#include "platform/server_lookups.h"

namespace tarvo {

class Scheduler;

class HelperDialer : public Dialer {
 public:
  // `scheduler` receives the answers of LookUpServer; it may be null (they answer at once).
  HelperDialer(HelperConnection& helper, Scheduler* scheduler);
  ~HelperDialer() override;

  // The link dialled last, while it is not hung up; 0 otherwise.
  LinkId LastDialledLink() const;
  // The interface of a link that is up (empty when none), for the route backend.
  std::string LinkInterface(LinkId link);

  DialError SaveProfile(const std::string& name, const LinkProfile& profile) override;
  std::optional<LinkProfile> LoadProfile(const std::string& name) override;
  DialError DeleteProfile(const std::string& name) override;
  std::string CredentialsLocation(const std::string& name) override;
  DialError Dial(const std::string& profileName, LinkId& link) override;
  LinkState State(LinkId link) override;
  std::optional<LinkAddresses> Addresses(LinkId link) override;
  std::optional<LinkTraffic> Traffic(LinkId link) override;
  DialError HangUp(LinkId link, std::chrono::milliseconds wait, bool keepTimersRunning) override;
  std::optional<ActiveLink> FirstActiveLink() override;
  void LookUpServer(const std::string& server, ServerLookupDone done) override;

 private:
  // The helper's word on a link; nullopt when it does not know it (any more).
  std::optional<HelperLinkState> Ask(LinkId link);

  HelperConnection& helper_;
  std::map<std::string, LinkProfile> profiles_;
  std::map<LinkId, std::string> links_;  // link -> profile dialled
  LinkId lastDialled_ = 0;
  ServerLookups lookups_;
};

}  // namespace tarvo
