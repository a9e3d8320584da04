/*
 * Finds which adapter's name servers to change and writes them as the adapter's TCP/IP registry
 * value and, when an applier is given, through a DnsJournal that records the prior state before
 * applying. RestoreSavedServers puts back only what SaveLocalNameServers stored in the session,
 * and only after a Set call has marked the name servers changed. Each write that reaches the
 * journal, or is refused before it, leaves one outcome in changes_. The window drains these with
 * TakeChanges and turns them into text with DnsChangeNote.
 */
#include "net/dns_control.h"

#include <algorithm>
#include <utility>

#include "platform/net_tables.h"
#include "platform/registry.h"
#include "protocol/texts.h"
#include "util/text.h"

namespace tarvo {

DnsControl::DnsControl(IpHelper& helper, const GameRoutes& gameRoutes, Session& session,
                       SettingsStore& store, DnsApplier* applier)
    : helper_(helper),
      gameRoutes_(gameRoutes),
      session_(session),
      store_(store),
      applier_(applier) {}

bool DnsControl::GameRoutesLoaded() const {
  // Both a non-empty table and a non-empty destination in entry 0 are needed, since entry 0's
  // gateway is LocalAdapter's last fallback.
  return !gameRoutes_.empty() && !gameRoutes_[0].destination.empty();
}

std::optional<std::string> DnsControl::AdapterOfDefaultRoute() {
  TableRead<RouteRow> routes = helper_.Tables().ReadRouteTable();
  if (routes.status != ReadStatus::Ok) return std::nullopt;
  for (const RouteRow& route : routes.rows) {
    // Only the first route with destination and mask both 0 counts: if no adapter has its index
    // the answer is nullopt, without trying later default routes.
    if (route.destination != 0 || route.mask != 0) continue;
    TableRead<AdapterRow> adapters = helper_.Tables().ReadAdapters();
    for (const AdapterRow& adapter : adapters.rows)
      if (adapter.index == route.index) return adapter.name;
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::string> DnsControl::LocalAdapter() {
  // A finder that answers nullopt falls through to the default route, then to the gateway of game
  // route 0.
  if (local_link_)
    if (std::optional<std::string> adapter = local_link_()) return adapter;
  if (std::optional<std::string> adapter = AdapterOfDefaultRoute()) return adapter;
  if (!GameRoutesLoaded()) return std::nullopt;
  return AdapterByGateway(gameRoutes_[0].gateway);
}

std::vector<DnsChangeOutcome> DnsControl::TakeChanges() {
  // std::exchange leaves changes_ empty, so a second call returns nothing until new writes happen.
  return std::exchange(changes_, {});
}

std::optional<std::string> DnsControl::AdapterByGateway(const std::string& gateway) {
  // Only each adapter's first gateway is compared, as exact text; adapters with no gateway are
  // skipped.
  if (gateway.empty() || !helper_.BindIpHelper()) return std::nullopt;
  for (const AdapterRow& adapter : helper_.Tables().ReadAdapters().rows)
    if (!adapter.gateways.empty() && adapter.gateways.front() == gateway) return adapter.name;
  return std::nullopt;
}

std::optional<std::string> DnsControl::AdapterByClientAddress(const std::string& client_ip) {
  // Unlike AdapterByGateway, every address of every adapter is compared, and the first adapter
  // holding client_ip wins.
  if (client_ip.empty() || !helper_.BindIpHelper()) return std::nullopt;
  for (const AdapterRow& adapter : helper_.Tables().ReadAdapters().rows)
    for (const AdapterAddress& address : adapter.addresses)
      if (address.address == client_ip) return adapter.name;
  return std::nullopt;
}

void DnsControl::SaveLocalNameServers() {
  if (!GameRoutesLoaded()) return;
  try {
    std::optional<std::string> adapter = LocalAdapter();
    if (!adapter) return;
    Registry registry(store_, SettingsRoot::LocalMachine);
    registry.OpenKey(kTcpipInterfacesKey + *adapter, true);
    registry.SelectValue(kNameServerValue);
    session_.changes.savedDnsServers = registry.ReadStr();
    // The source is set to NameServer before knowing whether that value is empty; the branch below
    // replaces both fields, even when DhcpNameServer is empty too.
    session_.changes.savedDnsSource = SavedDnsSource::NameServer;
    if (session_.changes.savedDnsServers.empty()) {
      registry.SelectValue(kDhcpNameServerValue);
      session_.changes.savedDnsServers = registry.ReadStr();
      session_.changes.savedDnsSource = SavedDnsSource::DhcpNameServer;
    }
  } catch (const std::exception&) {
  }
}

void DnsControl::SetLocalNameServers(const std::string& dnsipgroup) {
  if (!GameRoutesLoaded()) return;
  if (std::optional<std::string> adapter = LocalAdapter()) WriteNameServer(*adapter, dnsipgroup);
  // Reached only if the write returned; an exception from it leaves dnsChanged as it was.
  session_.changes.dnsChanged = true;
}

void DnsControl::SetTunnelNameServers(const std::string& dnsipgroup, const std::string& client_ip) {
  if (!GameRoutesLoaded()) return;
  if (std::optional<std::string> adapter = AdapterByClientAddress(client_ip))
    WriteNameServer(*adapter, dnsipgroup);
  session_.changes.dnsChanged = true;
}

void DnsControl::RestoreSavedServers() {
  // Restoring goes through SetLocalNameServers, which sets dnsChanged again, so the flag stays set
  // afterwards.
  if (!session_.changes.dnsChanged) return;
  try {
    if (session_.changes.savedDnsSource == SavedDnsSource::NameServer) {
      SetLocalNameServers(session_.changes.savedDnsServers);
    } else if (session_.changes.savedDnsSource == SavedDnsSource::DhcpNameServer) {
      // For a DHCP source the saved text itself is not written; the adapter gets its provided
      // servers back.
      SetLocalNameServers(kProvidedDnsArgument);
    }
  } catch (const std::exception&) {
  }
}

void DnsControl::WriteTcpipValue(const std::string& key_path, const std::string& value_name,
                                 const std::string& text) {
  Registry registry(store_, SettingsRoot::LocalMachine);
  registry.OpenKey(key_path, true);
  registry.SelectValue(value_name);
  registry.WriteStr(text);
}

// Stores the text, then applies it to the interface through the journal: only a text of dotted
// IPv4 addresses reaches the resolver manager (the stored value is kept as typed either way);
// the empty text gives the interface back what it had before the client changed it.
void DnsControl::WriteNameServer(const std::string& adapter, const std::string& dnsipgroup) {
  // Only the exact text "aa" maps to the empty text.
  std::string text = dnsipgroup == kProvidedDnsArgument ? std::string() : dnsipgroup;
  // Where the adapter's own NameServer value is the change (Windows), the journal writes it,
  // after reading what was there: the record is not written beside it.
  const bool adapterValueIsTheChange =
      applier_ && applier_->Mechanism() == DnsMechanism::AdapterNameServer;
  if (!adapterValueIsTheChange)
    WriteTcpipValue(kTcpipInterfacesKey + adapter, kNameServerValue, text);
  if (!applier_) return;
  // With no known interface name no outcome is recorded, and with the AdapterNameServer mechanism
  // nothing at all is written.
  std::optional<std::string> interface_name = InterfaceNameOfRegistryName(adapter);
  if (!interface_name) return;
  std::optional<std::vector<std::string>> servers = NameServersOfText(text);
  if (!servers) {
    // A text that does not parse is refused here with mechanism None; the journal is not touched.
    changes_.push_back({DnsApplyResult::Refused, DnsMechanism::None, *interface_name});
    return;
  }
  // A fresh DnsJournal per write is enough, since its records live in `store_`, not in the object.
  changes_.push_back(DnsJournal(*applier_, store_).Set(*interface_name, *servers));
}

bool ApplyDnsChoice(DnsControl& dns, DnsChoice choice, const std::string& custom_text,
                    const std::string& client_ip) {
  auto both = [&](const std::string& servers) {
    // An exception from SetLocalNameServers skips the tunnel write; either way it is swallowed
    // here.
    try {
      dns.SetLocalNameServers(servers);
      dns.SetTunnelNameServers(servers, client_ip);
    } catch (const std::exception&) {
    }
  };
  switch (choice) {
    case DnsChoice::KeepCurrent:
      break;
    case DnsChoice::RestoreLocal:
      dns.RestoreSavedServers();
      break;
    case DnsChoice::DnsPod:
      both(kDnsPodServers);
      break;
    case DnsChoice::Ali:
      both(kAliServers);
      break;
    case DnsChoice::OpenDns:
      both(kOpenDnsServers);
      break;
    case DnsChoice::Secure:
      both(kSecureServers);
      break;
    case DnsChoice::Custom:
      // Returns before any write, so an empty custom text changes nothing.
      if (custom_text.empty()) return false;
      both(custom_text);
      break;
  }
  // A value outside the enumeration matches no case and also reaches this true.
  return true;
}

std::string DnsEmptyWarning(int lang_mode) {
  return PickText(lang_mode, "DNS IP can not be empty", "DNS IP不能为空");
}

namespace {

std::string ChangeLine(int lang, const DnsChangeOutcome& change) {
  const std::string& link = change.interface_name;
  // A give-back takes precedence over the mechanism wording; a failed give-back falls to the
  // generic line at the end.
  if (change.given_back && change.result == DnsApplyResult::Applied)
    return PickText(lang, "DNS of " + link + " given back", "已恢复" + link + "的DNS");
  switch (change.result) {
    case DnsApplyResult::Applied:
      switch (change.mechanism) {
        case DnsMechanism::Resolved:
          return PickText(lang, "DNS of " + link + " set through systemd-resolved",
                          "已通过systemd-resolved设置" + link + "的DNS");
        case DnsMechanism::Resolvconf:
          return PickText(lang, "DNS of " + link + " set through resolvconf",
                          "已通过resolvconf设置" + link + "的DNS");
        case DnsMechanism::ResolvConfFile:
          return PickText(lang,
                          "DNS set in /etc/resolv.conf; the earlier file comes back when the "
                          "client ends",
                          "已在/etc/resolv.conf中设置DNS，客户端结束时恢复原文件");
        case DnsMechanism::AdapterNameServer:
          return PickText(lang, "DNS of adapter " + link + " set in its NameServer value",
                          "已在适配器" + link + "的NameServer值中设置DNS");
        // Applied with no mechanism breaks out to the generic could-not-be-set line.
        case DnsMechanism::None:
          break;
      }
      break;
    case DnsApplyResult::NoResolverManager:
      return PickText(
          lang,
          "DNS not set: this machine has no systemd-resolved, no resolvconf and no "
          "writable /etc/resolv.conf",
          "未设置DNS：本机没有systemd-resolved、resolvconf，也无法写入/etc/resolv.conf");
    case DnsApplyResult::Refused:
      return PickText(lang, "DNS of " + link + " not set: the servers must be IPv4 addresses",
                      link + "的DNS未设置：DNS服务器必须是IPv4地址");
    case DnsApplyResult::Failed:
      break;
  }
  // Failed, and any combination without its own line, ends here, naming the mechanism word.
  const std::string how(DnsMechanismWord(change.mechanism));
  return PickText(lang, "DNS of " + link + " could not be set through " + how,
                  "无法通过" + how + "设置" + link + "的DNS");
}

}  // namespace

std::string DnsChangeNote(int lang_mode, const std::vector<DnsChangeOutcome>& changes) {
  std::vector<std::string> lines;
  for (const DnsChangeOutcome& change : changes) {
    std::string line = ChangeLine(lang_mode, change);
    // Identical lines are kept once, in first-seen order: a local and a tunnel write to the same
    // adapter with the same result give one line.
    if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
  }
  std::string note;
  // Lines are joined by newlines with none at the end.
  for (const std::string& line : lines) note += (note.empty() ? "" : "\n") + line;
  return note;
}

}  // namespace tarvo
