#pragma once
// Dial-up on Windows through RAS: a profile is a VPN entry of the phone book (its credentials
// stored beside it by RAS), a dial is an asynchronous RasDial whose connection handle is the
// LinkId, and a link's phase, addresses and traffic are what RAS reports for that handle.
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/dialer.h"
#include "platform/server_lookups.h"
#include "platform/windows/ras_entry_mapping.h"

namespace tarvo {

class Scheduler;

class RasDialer : public Dialer {
 public:
  // `phoneBook` is the path of the phone-book file; empty for the system's default one.
  explicit RasDialer(Scheduler& scheduler, std::string phoneBook = {});
  ~RasDialer() override;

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
  // What the dialer remembers of a link between calls.
  struct LinkRecord {
    bool wasUp = false;
    WrappingByteCount sent, received;
  };

  const wchar_t* PhoneBook() const;

  Scheduler& scheduler_;
  std::wstring phoneBook_;
  std::map<LinkId, LinkRecord> links_;
  std::set<LinkId> hangingUp_;  // unknown to callers from the start of their hang-up
  ServerLookups lookups_;
};

}  // namespace tarvo
