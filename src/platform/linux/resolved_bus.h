#pragma once
// systemd-resolved's D-Bus API, the few calls the client makes: whether it runs, a link's own
// name servers, setting them, reverting the link.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

struct sd_bus;

namespace tarvo {

class ResolvedBus {
 public:
  // `address`: the bus to use; empty: the system bus. `time_limit` bounds each call.
  ResolvedBus(const std::string& address, std::chrono::milliseconds time_limit);
  ~ResolvedBus();
  ResolvedBus(const ResolvedBus&) = delete;
  ResolvedBus& operator=(const ResolvedBus&) = delete;

  // Whether resolved holds its name on the bus.
  bool Running();
  // The name servers set on link `index` (numeric addresses, either family).
  std::optional<std::vector<std::string>> LinkServers(int index);
  // Sets the link's name servers (numeric addresses, either family); false on an error.
  bool SetLinkServers(int index, const std::vector<std::string>& servers);
  // Drops every setting made on the link at run time.
  bool RevertLink(int index);

 private:
  ::sd_bus* bus_ = nullptr;
  uint64_t timeout_usec_ = 0;
};

}  // namespace tarvo
