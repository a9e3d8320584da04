/*
 * Passes name-server changes to the helper. Apply sends the servers and Undo sends an empty list.
 * The mechanism and interface a caller gives are not passed on, because the helper finds the link
 * itself.
 */
#include "platform/helper_client/helper_dns_applier.h"

#include <iostream>

#include "platform/helper_client/helper_connection.h"

namespace tarvo {

std::optional<DnsUndo> HelperDnsApplier::Capture(DnsMechanism mechanism,
                                                 const std::string& interface_name) {
  // Capture never returns nullopt here. The record holds only the mechanism and interface, and
  // Undo does not read it.
  DnsUndo undo;
  undo.mechanism = mechanism;
  undo.interface_name = interface_name;
  return undo;
}

DnsApplyResult HelperDnsApplier::Apply(DnsMechanism, const std::string&,
                                       const std::vector<std::string>& servers) {
  // An empty list is refused locally, because an empty list sent to the helper is what Undo uses
  // to put the servers back.
  if (servers.empty()) return DnsApplyResult::Refused;
  try {
    helper_.SetNameServers(servers);
    return DnsApplyResult::Applied;
  } catch (const HelperCallError& error) {
    std::cerr << "tarvo: the helper did not set the name servers: " << error.what() << "\n";
    // Only an argument refusal maps to Refused; Undo reports every error as Failed.
    return error.InvalidArgument() ? DnsApplyResult::Refused : DnsApplyResult::Failed;
  }
}

DnsApplyResult HelperDnsApplier::Undo(const DnsUndo&) {
  try {
    helper_.SetNameServers({});
    return DnsApplyResult::Applied;
  } catch (const HelperCallError& error) {
    std::cerr << "tarvo: the helper did not put the name servers back: " << error.what() << "\n";
    return DnsApplyResult::Failed;
  }
}

}  // namespace tarvo
