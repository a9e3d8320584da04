#include "net/route_journal.h"

#include <exception>

#include "net/route_steps.h"
#include "util/ignoring_errors.h"
#include "util/text.h"

namespace tarvo {

namespace {
constexpr SettingsRoot kRoot = SettingsRoot::LocalMachine;

std::string Text(const std::optional<SettingValue>& value) {
  return value && value->kind == SettingValue::Kind::String ? value->text : std::string();
}

}  // namespace

void RouteJournal::Write(const char* name, const SettingValue& value) {
  try {
    if (!settings_.CreateKey(kRoot, route_journal::kKey)) return;
    settings_.Write(kRoot, route_journal::kKey, name, value);
  } catch (const std::exception&) {
  }
}

void RouteJournal::Erase(const char* name) {
  try {
    if (settings_.KeyExists(kRoot, route_journal::kKey))
      settings_.DeleteValue(kRoot, route_journal::kKey, name);
  } catch (const std::exception&) {
  }
}

void RouteJournal::DefaultRouteDeleted(const std::string& gateway, uint32_t interfaceIndex) {
  Write(route_journal::kDefaultGateway, SettingValue::String(gateway));
  Write(route_journal::kDefaultInterface, SettingValue::String(std::to_string(interfaceIndex)));
}

void RouteJournal::DefaultRouteRestored() {
  Erase(route_journal::kDefaultGateway);
  Erase(route_journal::kDefaultInterface);
}

void RouteJournal::ServerRouteAdded(const std::string& destination) {
  Write(route_journal::kServerRoute, SettingValue::String(destination));
}

void RouteJournal::ServerRouteDeleted() {
  Erase(route_journal::kServerRoute);
}

void RouteJournal::BypassRouteAdded(const std::string& destination) {
  Write(route_journal::kBypassRoute, SettingValue::String(destination));
}

void RouteJournal::BypassRouteDeleted() {
  Erase(route_journal::kBypassRoute);
}

RouteJournal::Entries RouteJournal::Read() {
  Entries entries;
  if (!settings_.KeyExists(kRoot, route_journal::kKey)) return entries;
  auto read = [&](const char* name) {
    return Text(settings_.Read(kRoot, route_journal::kKey, name));
  };
  std::string gateway = read(route_journal::kDefaultGateway);
  std::optional<int32_t> index = ParseInt32(read(route_journal::kDefaultInterface));
  if (!gateway.empty() && index && *index >= 0)
    entries.deletedDefaultRoute = Entries::DefaultRoute{gateway, static_cast<uint32_t>(*index)};
  entries.serverRoute = read(route_journal::kServerRoute);
  entries.bypassRoute = read(route_journal::kBypassRoute);
  return entries;
}

RouteJournal::Restored RouteJournal::GiveBack(RouteSteps& steps) {
  Entries entries = Read();
  Restored restored;
  if (!entries.serverRoute.empty()) {
    steps.routerlistip.assign(kRouteListCapacity, {});
    steps.routerlistip[0] = {entries.serverRoute, kHostMask, ""};
    IgnoringErrors([&] { steps.DeleteServerRoute(); });
    ServerRouteDeleted();
    restored.serverRoute = true;
  }
  if (!entries.bypassRoute.empty()) {
    steps.routerlist2.assign(kRouteListCapacity, {});
    steps.routerlist2[0] = {entries.bypassRoute, kHostMask, ""};
    IgnoringErrors([&] { steps.DeleteBypassRoute(); });
    BypassRouteDeleted();
    restored.bypassRoute = true;
  }
  if (entries.deletedDefaultRoute && steps.HasDefaultRoute()) {
    DefaultRouteRestored();  // the machine has a default route again (its network came back)
  } else if (entries.deletedDefaultRoute) {
    steps.routergwdef = entries.deletedDefaultRoute->gateway;
    steps.ifindexdef = entries.deletedDefaultRoute->interfaceIndex;
    IgnoringErrors([&] {
      steps.PrepareRestoreRoute();
      steps.RestoreDefaultRoute();
    });
    restored.defaultRoute = steps.HasDefaultRoute();
    restored.defaultRouteMissing = !restored.defaultRoute;
  }
  return restored;
}

}  // namespace tarvo
