#pragma once
// NetTables in memory: a simulated machine kept as kernel facts and read and changed by the same
// rules as the rtnetlink backend (rows made by kernel_net_facts; a route is refused for a missing
// or sentinel interface, a mask with holes, an unreachable gateway or an existing route, and a
// deletion of a missing route fails). For the controller tests and the demo.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel_net_facts.h"
#include "platform/net_tables.h"

namespace tarvo {

class SimNetTables : public NetTables {
 public:
  // The machine of the demo: loopback "lo" (127.0.0.1/8), ethernet "eth0" with the leased
  // address 192.168.1.100/24, the gateway 192.168.1.1 in its ARP cache, and a default route
  // through it (metric 100).
  SimNetTables();
  // A machine with nothing at all, for tests that build their own.
  struct Empty {};
  explicit SimNetTables(Empty);

  static constexpr const char* kEthernetName = "eth0";
  static constexpr const char* kGatewayAddress = "192.168.1.1";
  static constexpr const char* kEthernetAddress = "192.168.1.100";

  int Open() override;
  TableRead<AdapterRow> ReadAdapters() override;
  TableRead<ArpRow> ReadArpTable() override;
  TableRead<IpAddressRow> ReadAddressTable() override;
  TableRead<RouteRow> ReadRouteTable() override;
  int CreateRoute(const RouteRow& row) override;
  int DeleteRoute(const RouteRow& row) override;
  // The simulated machine has the main IPv4 table only.
  TableRead<MachineRoute> ReadMachineRoutes() override;
  int AddMachineRoute(const MachineRoute& route) override;
  int DeleteMachineRoute(const MachineRoute& route) override;
  std::optional<MachineRoute> RouteTo(const std::string& destination) override;

  // Building the machine. Indexes are given out in order, from 1.
  uint32_t AddLink(const std::string& name, uint16_t arphrd, const HardwareAddress& hardware,
                   const std::string& kind = {});
  // Adds an address to a link and, as the kernel does, the route to its subnet (or to the peer
  // of a point-to-point address).
  void AddAddress(uint32_t index, AddressValue address, int prefix_length, bool leased = false,
                  std::optional<AddressValue> peer = std::nullopt);
  void AddNeighbour(uint32_t index, AddressValue address, const HardwareAddress& hardware,
                    uint16_t state);
  // A route fact as it stands, with no checks (for tables the client could not have made).
  void AddRouteFact(const RouteFact& route);

  // The dial-up link: a point-to-point link `name` (as "ppp0") with the client's address and
  // the server's end as its peer. Returns its index. Removing a link removes its addresses,
  // neighbours and every route through it, as the kernel does when a link goes away.
  uint32_t AddPppLink(const std::string& name, AddressValue client, AddressValue peer);
  bool RemoveLink(const std::string& name);
  std::optional<uint32_t> IndexOf(const std::string& name) const;

  // Failures: Open answers `error`; every later table read ends with `status` and `error`.
  void FailOpen(int error);
  void FailReads(ReadStatus status, int error);

  // What the client did and what the machine holds.
  KernelNetFacts Facts() const;
  std::size_t CreateCalls() const;
  std::size_t DeleteCalls() const;

 private:
  template <class Row>
  bool ReadFailure(TableRead<Row>* read) const;
  bool GatewayReachable(uint32_t oif, AddressValue gateway) const;
  MachineRoute MachineRouteOfFact(const RouteFact& fact) const;

  mutable std::mutex mutex_;
  KernelNetFacts facts_;
  uint32_t next_index_ = 1;
  int open_error_ = 0;
  ReadStatus read_status_ = ReadStatus::Ok;
  int read_error_ = 0;
  std::size_t create_calls_ = 0;
  std::size_t delete_calls_ = 0;
};

// Dotted text to an address value (for building simulated machines); 0 when it is not one.
AddressValue SimAddress(const std::string& dotted);

}  // namespace tarvo
