#pragma once
// The dial-up backend of a front end that runs as the user: the entries and their credentials
// stay in this process's memory until the dial, which tarvo-helper makes (it checks the server,
// the protocol and the credentials itself). States, addresses and counters come from the helper;
// a server's host name is looked up here, as any user may.
#include <map>
#include <optional>
#include <string>

#include "platform/dialer.h"
#include "platform/helper_client/helper_connection.h"
#include "platform/linux/server_lookups.h"

namespace tarvo {

class Scheduler;

class HelperDialer : public Dialer {
 public:
  // `scheduler` receives the answers of LookUpServer; it may be null (they answer at once).
  HelperDialer(HelperConnection& helper, Scheduler* scheduler);
  ~HelperDialer() override;

  // The interface of a link that is up (empty when none), for the route backend.
  std::string LinkInterface(RasHandle handle);

  int PutAllEntryProps(const std::string& entryName, const EntryProperties& entry) override;
  int PutDialProps(const std::string& entryName, const EntryProperties& entry) override;
  int GetDialParams(const std::string& entryName, DialParams& params) override;
  int GetEntryProperties(const std::string& entryName, EntryProperties& entry) override;
  int ValidateName(const std::string& entryName) override;
  int DeletePhonebook(const std::string& entryName) override;
  int ConnectEx(const DialParams& params, RasHandle& ConnHandle) override;
  std::string StatusStr(int error) override;
  std::string CredentialsLocation(const std::string& entryName) override;
  int GetProtocolEx(RasHandle ConnHandle, ProtocolInfo& info) override;
  int DisconnectEx(RasHandle ConnHandle, int SubEntry, int WaitMs, bool Events) override;
  int GetConnection(ActiveConnection& connection) override;
  void LookUpServer(const std::string& server, ServerLookupDone done) override;

 protected:
  bool ReadTraffic(RasHandle handle, uint64_t& sent, uint64_t& received) override;
  std::optional<int> RefreshState(RasHandle handle) override;

 private:
  struct Entry {
    EntryProperties properties;
    bool credentials = false;
  };
  // The helper's word on a link; nullopt when it does not know it (any more).
  std::optional<HelperLinkState> Ask(RasHandle handle);

  HelperConnection& helper_;
  std::map<std::string, Entry> entries_;
  std::map<RasHandle, std::string> links_;  // handle -> entry dialled
  ServerLookups lookups_;
};

}  // namespace tarvo
