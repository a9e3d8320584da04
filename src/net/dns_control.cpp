#include "net/dns_control.h"

#include "app/texts.h"
#include "platform/net_tables.h"
#include "util/registry.h"
#include "util/split.h"
#include "util/text.h"

namespace tarvo {

namespace {
// Pieces (from 0) of the adapter listing lines read here, and the distance from the matched
// line back to the adapter's first line ("name|description|").
constexpr std::size_t kNamePiece = 0;
constexpr std::size_t kGatewayPiece = 4;
constexpr std::size_t kAddressLinePiece = 0;
constexpr std::size_t kGatewayLineOffset = 1;
constexpr std::size_t kAddressLineOffset = 2;

std::string AdapterNameAt(const Listing& lines, std::size_t at) {
  return StripSpaces(Split5(lines[at], "|")[kNamePiece]);
}
}  // namespace

DnsControl::DnsControl(IpHelper& helper, const Tmyrouters& routerlist, Session& session,
                       SettingsStore& store, DnsApplier* applier)
    : helper_(helper),
      routerlist_(routerlist),
      session_(session),
      store_(store),
      applier_(applier) {}

bool DnsControl::GameRoutesLoaded() const {
  return !routerlist_.empty() && !routerlist_[0].destionation.empty();
}

std::optional<std::string> DnsControl::AdapterByGateway(const std::string& gateway) {
  Listing lines;
  ListAdapters(helper_, &lines);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (StripSpaces(Split5(lines[i], "|")[kGatewayPiece]) != gateway) continue;
    if (i < kGatewayLineOffset) return std::nullopt;  // no line before it to name the adapter
    return AdapterNameAt(lines, i - kGatewayLineOffset);
  }
  return std::nullopt;
}

std::optional<std::string> DnsControl::AdapterByClientAddress(const std::string& client_ip) {
  if (client_ip.empty()) return std::nullopt;
  Listing lines;
  ListAdapters(helper_, &lines);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!ContainsIgnoreCase(StripSpaces(Split5(lines[i], "|")[kAddressLinePiece]), client_ip))
      continue;
    if (i < kAddressLineOffset) return std::nullopt;
    return AdapterNameAt(lines, i - kAddressLineOffset);
  }
  return std::nullopt;
}

void DnsControl::getlocaldns() {
  if (!GameRoutesLoaded()) return;
  try {
    std::optional<std::string> adapter = AdapterByGateway(routerlist_[0].gateway);
    if (!adapter) return;
    Registry registry(store_, SettingsRoot::LocalMachine);
    registry.OpenKey(kTcpipInterfacesKey + *adapter, true);
    registry.SelectValue(kNameServerValue);
    session_.SavedDnsServers = registry.ReadStr();
    session_.SavedDnsSource = kSavedFromNameServer;
    if (session_.SavedDnsServers.empty()) {
      registry.SelectValue(kDhcpNameServerValue);
      session_.SavedDnsServers = registry.ReadStr();
      session_.SavedDnsSource = kSavedFromDhcpNameServer;
    }
  } catch (const std::exception&) {
  }
}

void DnsControl::setlocaldns(const std::string& dnsipgroup) {
  if (!GameRoutesLoaded()) return;
  if (std::optional<std::string> adapter = AdapterByGateway(routerlist_[0].gateway))
    WriteNameServer(*adapter, dnsipgroup);
  session_.DnsChangedFlag = kDnsChanged;
}

void DnsControl::setvpndns(const std::string& dnsipgroup, const std::string& client_ip) {
  if (!GameRoutesLoaded()) return;
  if (std::optional<std::string> adapter = AdapterByClientAddress(client_ip))
    WriteNameServer(*adapter, dnsipgroup);
  session_.DnsChangedFlag = kDnsChanged;
}

void DnsControl::RestoreSavedServers() {
  if (session_.DnsChangedFlag != kDnsChanged) return;
  try {
    if (session_.SavedDnsSource == kSavedFromNameServer) {
      setlocaldns(session_.SavedDnsServers);
    } else if (session_.SavedDnsSource == kSavedFromDhcpNameServer) {
      setlocaldns(kProvidedDnsArgument);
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

// Stores the text, then applies it to the interface: only a text of dotted IPv4 addresses
// reaches the resolver manager (the stored value is kept as typed either way).
void DnsControl::WriteNameServer(const std::string& adapter, const std::string& dnsipgroup) {
  std::string text = dnsipgroup == kProvidedDnsArgument ? std::string() : dnsipgroup;
  WriteTcpipValue(kTcpipInterfacesKey + adapter, kNameServerValue, text);
  if (!applier_) return;
  std::optional<std::string> interface_name = InterfaceNameOfRegistryName(adapter);
  std::optional<std::vector<std::string>> servers = NameServersOfText(text);
  if (interface_name && servers) applier_->Apply(*interface_name, *servers);  // result not checked
}

bool ApplyDnsChoice(DnsControl& dns, DnsChoice choice, const std::string& custom_text,
                    const std::string& client_ip) {
  auto both = [&](const std::string& servers) {
    try {
      dns.setlocaldns(servers);
      dns.setvpndns(servers, client_ip);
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
      if (custom_text.empty()) return false;
      both(custom_text);
      break;
  }
  return true;
}

std::string DnsEmptyWarning(int lang_mode) {
  return PickText(lang_mode, "DNS IP can not be empty", "DNS IP不能为空");
}

}  // namespace tarvo
