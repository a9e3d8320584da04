#pragma once
// The client's DNS changes, journalled in the per-machine settings before each is made, so that
// the exit or a later `restore` (after a crash or a kill) puts every link's name servers back
// exactly. One record per link and mechanism (one for /etc/resolv.conf, which is machine-wide):
// what was there before the client's first change. A later change of the same link keeps that
// record; a record is erased only once what it holds is back.
#include <string>
#include <vector>

#include "platform/dns_applier.h"
#include "platform/settings_store.h"

namespace tarvo {

namespace dns_journal {
inline constexpr char kKey[] = "\\SOFTWARE\\tarvovpnclient\\dns";
}  // namespace dns_journal

// How a change went, and through which mechanism.
struct DnsChangeOutcome {
  DnsApplyResult result = DnsApplyResult::NoResolverManager;
  DnsMechanism mechanism = DnsMechanism::None;
  std::string interface_name;
  bool given_back = false;  // the link got back what it had before the client's change
};

// What a restore did.
struct DnsRestoreReport {
  int restored = 0;                 // records put back and erased
  std::vector<std::string> failed;  // records kept, each with why
  bool Clean() const { return failed.empty(); }
};

class DnsJournal {
 public:
  DnsJournal(DnsApplier& applier, SettingsStore& machine_settings)
      : applier_(applier), settings_(machine_settings) {}

  // Gives `interface_name` the name servers `servers` (dotted IPv4 addresses). What the link had
  // is journalled first; when it cannot be read or journalled, nothing changes. An empty list
  // gives the link back what it had before the client's first change.
  DnsChangeOutcome Set(const std::string& interface_name, const std::vector<std::string>& servers);
  // Puts back every record; idempotent.
  DnsRestoreReport RestoreAll();

  // The records the journal holds (a refused record is left out), for display and tests.
  std::vector<DnsUndo> Records();

 private:
  DnsRestoreReport Restore(const std::string& record_name);

  DnsApplier& applier_;
  SettingsStore& settings_;
};

// The restore sequence's DNS step: everything the journal holds put back.
DnsRestoreReport RestoreDns(DnsApplier& applier, SettingsStore& machine_settings);

// How a record is named and stored in the journal.
std::string DnsRecordName(const DnsUndo& undo);
std::string EncodeDnsRecord(const DnsUndo& undo);
// A stored record read back and checked; nullopt with `why` set when it is not a sound record.
std::optional<DnsUndo> DecodeDnsRecord(const std::string& text, std::string* why);

}  // namespace tarvo
