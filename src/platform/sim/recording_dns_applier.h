/*
 * Stands in for DNS changes by keeping each interface's server list in a map. Capture snapshots
 * the current list into a DnsUndo. Apply records the call and stores the new list only when
 * `result` is Applied. Undo records a call with no servers, then restores the snapshot as
 * `undo_result` allows.
 */
#pragma once
// DnsApplier that keeps each link's name servers in memory and records what it was asked, for
// tests and the demo.
#include <map>
#include <string>
#include <vector>

#include "platform/dns_applier.h"

namespace tarvo {

class RecordingDnsApplier : public DnsApplier {
 public:
  struct Call {
    std::string interface_name;
    std::vector<std::string> servers;  // empty: given back
    bool operator==(const Call&) const = default;
  };

  DnsMechanism Mechanism() override { return mechanism; }
  std::optional<DnsUndo> Capture(DnsMechanism m, const std::string& interface_name) override {
    if (m == DnsMechanism::None || fail_capture) return std::nullopt;
    // operator[] inserts an empty list for an interface not seen before, so undoing that capture
    // restores an empty list.
    DnsUndo undo{m, interface_name, links[interface_name], {}, {}};
    return undo;
  }
  DnsApplyResult Apply(DnsMechanism, const std::string& interface_name,
                       const std::vector<std::string>& servers) override {
    calls.push_back({interface_name, servers});
    if (result == DnsApplyResult::Applied) links[interface_name] = servers;
    return result;
  }
  DnsApplyResult Undo(const DnsUndo& undo) override {
    calls.push_back({undo.interface_name, {}});
    // A refused undo is still recorded in `calls` but changes no link.
    if (!RefusedDnsUndo(undo).empty()) return DnsApplyResult::Refused;
    if (undo_result == DnsApplyResult::Applied) links[undo.interface_name] = undo.servers;
    return undo_result;
  }

  DnsMechanism mechanism = DnsMechanism::Resolved;
  std::map<std::string, std::vector<std::string>> links;  // each link's servers now
  std::vector<Call> calls;
  DnsApplyResult result = DnsApplyResult::Applied;
  DnsApplyResult undo_result = DnsApplyResult::Applied;
  bool fail_capture = false;
};

}  // namespace tarvo
