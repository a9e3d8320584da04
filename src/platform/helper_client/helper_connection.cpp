/*
 * Sends each typed call to the helper's D-Bus method of the same name on its interface. The
 * system-bus connection and the proxy are opened at the first call and kept for the object's life.
 * Every call runs inside Calling, which turns an sdbus::Error into a HelperCallError carrying the
 * D-Bus error name and message, so callers catch a single exception type. Calls that may wait on
 * dial-up programs or on polkit carry the 60-second timeout; LinkState sets none.
 */
#include "platform/helper_client/helper_connection.h"

#include <sdbus-c++/sdbus-c++.h>

#include "platform/helper_client/helper_bus_names.h"
#include "platform/helper_client/helper_link_words.h"

namespace tarvo {
namespace {

// A dial, a hang-up or a give-back may wait for the dial-up programs and for polkit to ask the
// user; longer than that is a helper that hangs.
constexpr auto kCallTimeout = std::chrono::seconds(60);

// Runs one bus call and returns its value. Only sdbus::Error is translated; other exceptions pass
// through unchanged. Every lambda returns a value so that the return type can be deduced, which is
// why the calls without results end in "return 0".
template <class Call>
auto Calling(Call&& call) {
  try {
    return call();
  } catch (const sdbus::Error& error) {
    throw HelperCallError(error.getName(), error.getMessage());
  }
}

}  // namespace

// Compares the whole error name with the helper's constant, so an error from the bus itself, such
// as the helper not being reachable, never counts as an invalid argument.
bool HelperCallError::InvalidArgument() const {
  return name_ == helper::kErrorInvalidArgument;
}

bool HelperCallError::NoSuchLink() const {
  return name_ == helper::kErrorNoSuchLink;
}

HelperConnection::HelperConnection() = default;

sdbus::IProxy& HelperConnection::Helper() {
  // Helper is only called inside Calling lambdas, so a failure to reach the bus here also surfaces
  // as HelperCallError. If creating the proxy throws, helper_ stays null and the next call tries
  // both steps again. The proxy is destroyed before the connection because members are destroyed
  // in reverse order.
  if (!helper_) {
    connection_ = sdbus::createSystemBusConnection();
    helper_ = sdbus::createProxy(*connection_, helper::kBusName, helper::kObjectPath);
  }
  return *helper_;
}

HelperConnection::~HelperConnection() = default;

uint32_t HelperConnection::Connect(const std::string& server, const std::string& protocol,
                                   const std::string& user, const std::string& password,
                                   bool allTraffic) {
  return Calling([&] {
    uint32_t handle = 0;
    Helper()
        .callMethod("Connect")
        .onInterface(helper::kInterface)
        .withTimeout(kCallTimeout)
        .withArguments(server, protocol, user, password, allTraffic)
        .storeResultsTo(handle);
    return handle;
  });
}

void HelperConnection::Disconnect(uint32_t handle) {
  Calling([&] {
    Helper()
        .callMethod("Disconnect")
        .onInterface(helper::kInterface)
        .withTimeout(kCallTimeout)
        .withArguments(handle);
    return 0;
  });
}

HelperLinkState HelperConnection::LinkState(uint32_t handle) {
  return Calling([&] {
    HelperLinkState link;
    std::string phase, failure;
    // No timeout is set here, so the library's default call timeout applies, unlike the other
    // calls.
    Helper()
        .callMethod("LinkState")
        .onInterface(helper::kInterface)
        .withArguments(handle)
        .storeResultsTo(phase, link.interfaceName, link.clientAddress, link.serverAddress,
                        link.bytesSent, link.bytesReceived, failure);
    // Words the tables do not know decode to LinkPhase::Unknown and DialError::Other rather than
    // failing, so any answer still yields a state.
    link.state = {helper::LinkPhaseOfWord(phase), helper::DialErrorOfWord(failure)};
    return link;
  });
}

bool HelperConnection::PrepareL2tp() {
  return Calling([&] {
    bool ready = false;
    Helper()
        .callMethod("PrepareL2tp")
        .onInterface(helper::kInterface)
        .withTimeout(kCallTimeout)
        .storeResultsTo(ready);
    return ready;
  });
}

void HelperConnection::Lock(const std::string& server,
                            const std::vector<std::string>& serviceHosts) {
  Calling([&] {
    Helper()
        .callMethod("Lock")
        .onInterface(helper::kInterface)
        .withTimeout(kCallTimeout)
        .withArguments(server, serviceHosts);
    return 0;
  });
}

void HelperConnection::Unlock() {
  Calling([&] {
    Helper().callMethod("Unlock").onInterface(helper::kInterface).withTimeout(kCallTimeout);
    return 0;
  });
}

uint32_t HelperConnection::AddGameRoutes(
    uint32_t handle, const std::vector<std::pair<std::string, std::string>>& routes) {
  return Calling([&] {
    // The pairs go on the bus as an array of (string, string) structs; the helper's answer is the
    // count of routes it added.
    std::vector<sdbus::Struct<std::string, std::string>> entries;
    entries.reserve(routes.size());
    for (const auto& [destination, mask] : routes) entries.emplace_back(destination, mask);
    uint32_t added = 0;
    Helper()
        .callMethod("AddGameRoutes")
        .onInterface(helper::kInterface)
        .withTimeout(kCallTimeout)
        .withArguments(handle, entries)
        .storeResultsTo(added);
    return added;
  });
}

void HelperConnection::SetNameServers(const std::vector<std::string>& servers) {
  Calling([&] {
    Helper()
        .callMethod("SetNameServers")
        .onInterface(helper::kInterface)
        .withTimeout(kCallTimeout)
        .withArguments(servers);
    return 0;
  });
}

// The helper's account of what it gave back comes back as one text, unparsed.
std::string HelperConnection::Restore() {
  return Calling([&] {
    std::string report;
    Helper()
        .callMethod("Restore")
        .onInterface(helper::kInterface)
        .withTimeout(kCallTimeout)
        .storeResultsTo(report);
    return report;
  });
}

}  // namespace tarvo
