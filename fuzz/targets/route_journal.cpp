// The journal of machine changes, as a later `restore` reads it from the per-machine settings.
// Two forms of input: (first byte even) one route line, which when it reads must be written
// back to a line that reads as the same route; or (first byte odd) journal values, each a name
// and a text separated by NUL bytes, which must read without a fault, every route of every
// entry again a route whose line reads back the same.
#include "net/route_journal.h"
#include "platform/net_tables.h"
#include "platform/sim/memory_settings_store.h"
#include "support/fuzz_support.h"

namespace {

void RequireRoundTrip(const tarvo::MachineRoute& route) {
  std::optional<tarvo::MachineRoute> again =
      tarvo::MachineRouteOfText(tarvo::MachineRouteText(route));
  tarvo::fuzz::Require(again && *again == route, "a route's line reads back as the same route");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvo;
  fuzz::InputParts parts(data, size);
  if (parts.Byte() % 2 == 0) {
    if (std::optional<MachineRoute> route = MachineRouteOfText(parts.Next()))
      RequireRoundTrip(*route);
    return 0;
  }

  MemorySettingsStore settings;
  while (!parts.Done()) {
    std::string name = parts.Next();
    std::string text = parts.Next();
    settings.Write(SettingsRoot::LocalMachine, route_journal::kKey, name,
                   SettingValue::String(text));
  }
  RouteJournal journal(settings);
  RouteJournal::Contents contents = journal.Read();
  for (const RouteJournal::Entry& entry : contents.entries)
    for (const MachineRoute& route : entry.routes) RequireRoundTrip(route);
  return 0;
}
