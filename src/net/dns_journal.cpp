/*
 * Keeps one undo record per record name in the per-machine journal key, so DNS changes can be put
 * back. Set captures the link's current state and stores it only when no record exists under that
 * name, before applying, so the first pre-change state survives repeated changes. Restore decodes
 * a record, undoes it through the applier and deletes it only after the undo succeeded. RestoreAll
 * and Records walk every value of the key.
 */
#include "net/dns_journal.h"

#include "util/split.h"

namespace tarvo {

namespace {

constexpr SettingsRoot kRoot = SettingsRoot::LocalMachine;

std::string JoinedServers(const std::vector<std::string>& servers) {
  std::string text;
  for (const std::string& server : servers) text += (text.empty() ? "" : ",") + server;
  return text;
}

// The next line of `text` from `at` (without its end), moving `at` past it; nullopt at the end.
std::optional<std::string> NextLine(const std::string& text, std::size_t& at) {
  if (at > text.size()) return std::nullopt;
  std::size_t end = text.find('\n', at);
  // A last line without its newline counts as missing, so each of an encoded record's four header
  // lines needs its newline.
  if (end == std::string::npos) return std::nullopt;
  std::string line = text.substr(at, end - at);
  at = end + 1;
  return line;
}

}  // namespace

std::string DnsRecordName(const DnsUndo& undo) {
  std::string name(DnsMechanismWord(undo.mechanism));
  // The resolv.conf file is one per machine, so its record name carries no interface; every other
  // mechanism gets the word, a colon and the interface name.
  if (undo.mechanism != DnsMechanism::ResolvConfFile) name += ":" + undo.interface_name;
  return name;
}

// Four lines (mechanism, interface, servers by commas, link target), then the file text whole.
std::string EncodeDnsRecord(const DnsUndo& undo) {
  // Decoding relies on the first four fields holding no newline; the file text may hold any.
  return std::string(DnsMechanismWord(undo.mechanism)) + "\n" + undo.interface_name + "\n" +
         JoinedServers(undo.servers) + "\n" + undo.link_target + "\n" + undo.file_text;
}

std::optional<DnsUndo> DecodeDnsRecord(const std::string& text, std::string* why) {
  std::size_t at = 0;
  auto mechanism = NextLine(text, at), interface_name = NextLine(text, at),
       servers = NextLine(text, at), link_target = NextLine(text, at);
  // Once NextLine fails it fails for every later call, so a present link_target implies the three
  // lines before it.
  if (!link_target) {
    *why = "incomplete record";
    return std::nullopt;
  }
  DnsUndo undo;
  auto known = DnsMechanismOfWord(*mechanism);
  if (!known) {
    *why = "unknown mechanism \"" + *mechanism + "\"";
    return std::nullopt;
  }
  undo.mechanism = *known;
  undo.interface_name = *interface_name;
  // Empty pieces are dropped: an empty line gives no servers and "a,,b" gives two.
  for (const std::string& server : SplitPieces(*servers, ","))
    if (!server.empty()) undo.servers.push_back(server);
  undo.link_target = *link_target;
  undo.file_text = text.substr(at);
  *why = RefusedDnsUndo(undo);
  if (!why->empty()) return std::nullopt;
  return undo;
}

DnsChangeOutcome DnsJournal::Set(const std::string& interface_name,
                                 const std::vector<std::string>& servers) {
  DnsChangeOutcome outcome;
  outcome.interface_name = interface_name;
  outcome.mechanism = applier_.Mechanism();
  // With no mechanism it returns before checking the servers or touching the journal.
  if (outcome.mechanism == DnsMechanism::None) return outcome;
  // One server that is not dotted IPv4 refuses the whole list before anything is captured.
  for (const std::string& server : servers)
    if (!IsDottedIpv4(server)) {
      outcome.result = DnsApplyResult::Refused;
      return outcome;
    }
  std::optional<DnsUndo> now = applier_.Capture(outcome.mechanism, interface_name);
  if (!now) {
    outcome.result = DnsApplyResult::Failed;
    return outcome;
  }
  const std::string record = DnsRecordName(*now);
  // An empty list means give back; if no record exists for the name, Restore returns an untouched
  // report.
  if (servers.empty()) {
    // Given back: what the journal holds for the link, if the client changed it at all.
    DnsRestoreReport report = Restore(record);
    outcome.given_back = true;
    outcome.result = report.Clean() ? DnsApplyResult::Applied : DnsApplyResult::Failed;
    return outcome;
  }
  try {
    // A record is written only when none exists, so a second Set keeps the state from before the
    // first.
    if (!settings_.Read(kRoot, dns_journal::kKey, record)) {
      if (!settings_.CreateKey(kRoot, dns_journal::kKey))
        throw SettingsStoreError("cannot create the DNS journal");
      settings_.Write(kRoot, dns_journal::kKey, record,
                      SettingValue::String(EncodeDnsRecord(*now)));
    }
  } catch (const SettingsStoreError&) {
    outcome.result = DnsApplyResult::Failed;  // not journalled: not changed
    return outcome;
  }
  // Applied only after the record is stored, so a change never happens without its undo record.
  outcome.result = applier_.Apply(outcome.mechanism, interface_name, servers);
  return outcome;
}

DnsRestoreReport DnsJournal::Restore(const std::string& record_name) {
  DnsRestoreReport report;
  std::optional<SettingValue> stored = settings_.Read(kRoot, dns_journal::kKey, record_name);
  if (!stored) return report;
  std::string why;
  std::optional<DnsUndo> undo = DecodeDnsRecord(stored->text, &why);
  if (!undo) {
    report.failed.push_back(record_name + ": refused record: " + why);
    return report;
  }
  DnsApplyResult result = applier_.Undo(*undo);
  // A record that was refused or could not be undone stays in the journal for a later attempt.
  if (result != DnsApplyResult::Applied) {
    report.failed.push_back(record_name + ": not put back");
    return report;
  }
  try {
    settings_.DeleteValue(kRoot, dns_journal::kKey, record_name);
    ++report.restored;
  } catch (const SettingsStoreError&) {
    report.failed.push_back(record_name + ": put back, but the journal could not be cleared");
  }
  return report;
}

DnsRestoreReport DnsJournal::RestoreAll() {
  DnsRestoreReport report;
  // One failing record does not stop the rest; counts and messages are summed.
  for (const std::string& name : settings_.ValueNames(kRoot, dns_journal::kKey)) {
    DnsRestoreReport one = Restore(name);
    report.restored += one.restored;
    report.failed.insert(report.failed.end(), one.failed.begin(), one.failed.end());
  }
  return report;
}

std::vector<DnsUndo> DnsJournal::Records() {
  std::vector<DnsUndo> records;
  for (const std::string& name : settings_.ValueNames(kRoot, dns_journal::kKey)) {
    // Values that are missing or fail to decode are skipped without a message.
    std::optional<SettingValue> stored = settings_.Read(kRoot, dns_journal::kKey, name);
    std::string why;
    if (stored)
      if (auto undo = DecodeDnsRecord(stored->text, &why)) records.push_back(*undo);
  }
  return records;
}

DnsRestoreReport RestoreDns(DnsApplier& applier, SettingsStore& machine_settings) {
  return DnsJournal(applier, machine_settings).RestoreAll();
}

}  // namespace tarvo
