/*
 * A NetTables double whose four table reads all go through the private Read template. That
 * template applies the shared status and error fields to every table, so a single setting makes
 * all reads fail together. CreateRoute and DeleteRoute make no change to any table: they append
 * the row to created or deleted and return 0. Ip, Hw and Adapter are helpers that build the rows a
 * test puts in the public vectors.
 */
#pragma once
// NetTables that answers with rows and statuses set by the test, and counts its calls.
#include <cerrno>
#include <string>
#include <vector>

#include "platform/net_tables.h"

namespace tarvo::testing {

class FixedNetTables : public NetTables {
 public:
  int Open() override {
    ++opens;
    return open_error;
  }
  TableRead<AdapterRow> ReadAdapters() override { return Read(adapters); }
  TableRead<ArpRow> ReadArpTable() override { return Read(arp); }
  TableRead<IpAddressRow> ReadAddressTable() override { return Read(addresses); }
  TableRead<RouteRow> ReadRouteTable() override { return Read(routes); }
  int CreateRoute(const RouteRow& row) override {
    created.push_back(row);
    return 0;
  }
  int DeleteRoute(const RouteRow& row) override {
    deleted.push_back(row);
    return 0;
  }

  // Open returns this value unchanged on every call; opens counts those calls whatever the value
  // is.
  int open_error = 0;
  // One status and one error shared by all four reads, so a test cannot fail one table while
  // another succeeds.
  ReadStatus status = ReadStatus::Ok;
  int error = 0;
  std::vector<AdapterRow> adapters;
  std::vector<ArpRow> arp;
  std::vector<IpAddressRow> addresses;
  std::vector<RouteRow> routes;
  std::vector<RouteRow> created, deleted;
  int opens = 0;
  int reads = 0;

 private:
  // Every read increments reads and carries status and error; with a status other than Ok the rows
  // stay empty, so a failed read never returns the set rows.
  template <class Row>
  TableRead<Row> Read(const std::vector<Row>& rows) {
    ++reads;
    TableRead<Row> read;
    read.status = status;
    read.error = error;
    if (status == ReadStatus::Ok) read.rows = rows;
    return read;
  }
};

inline AddressValue Ip(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  return MakeAddressValue(a, b, c, d);
}

inline HardwareAddress Hw(std::initializer_list<uint8_t> bytes) {
  HardwareAddress hw;
  std::size_t n = 0;
  // The length is the number of bytes given, so Hw({0x02, 0, 0, 0, 0, 1}) gives length 6.
  for (uint8_t b : bytes) hw.bytes[n++] = b;
  hw.length = static_cast<uint32_t>(n);
  return hw;
}

// An ethernet adapter (IANA type 6) with one address in a /24 and, unless empty, a gateway.
inline AdapterRow Adapter(const std::string& name, uint32_t index, const std::string& address,
                          const std::string& gateway) {
  AdapterRow a;
  a.name = name;
  a.index = index;
  a.type = 6;
  a.addresses = {{address, "255.255.255.0"}};
  if (!gateway.empty()) a.gateways = {gateway};
  return a;
}

}  // namespace tarvo::testing
