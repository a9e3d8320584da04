/*
 * Tracks the unique bus names of clients and calls `gone` once for each one that loses its owner.
 * The constructor subscribes to the bus daemon's NameOwnerChanged before any Watch runs. Watch
 * then asks NameHasOwner, which catches a client that left earlier. Both paths meet in
 * NameOwnerChanged.
 */
#include "helper/client_watch.h"

#include <sdbus-c++/sdbus-c++.h>

namespace tarvo::helper {

ClientWatch::ClientWatch(sdbus::IConnection& connection, Gone gone)
    : gone_(std::move(gone)),
      bus_(sdbus::createProxy(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus")) {
  bus_->uponSignal("NameOwnerChanged")
      .onInterface("org.freedesktop.DBus")
      .call([this](const std::string& name, const std::string& oldOwner,
                   const std::string& newOwner) { NameOwnerChanged(name, oldOwner, newOwner); });
  bus_->finishRegistration();
}

ClientWatch::~ClientWatch() = default;

void ClientWatch::Watch(const std::string& client) {
  clients_.insert(client);
  // The signal is subscribed to already; a client that left before this call is asked about.
  bool present = false;
  try {
    bus_->callMethod("NameHasOwner")
        .onInterface("org.freedesktop.DBus")
        .withArguments(client)
        .storeResultsTo(present);
  } catch (const sdbus::Error&) {
    // A failed query counts as absent, so the client is reported gone.
    present = false;
  }
  // A signal is simulated with an empty new owner, taking the same path as a real departure.
  if (!present) NameOwnerChanged(client, client, "");
}

void ClientWatch::Forget(const std::string& client) {
  clients_.erase(client);
}

void ClientWatch::NameOwnerChanged(const std::string& name, const std::string&,
                                   const std::string& newOwner) {
  // Erasing before the call makes each client be reported at most once; names not watched, or a
  // new owner appearing, are ignored.
  if (!newOwner.empty() || clients_.erase(name) == 0) return;
  gone_(name);
}

}  // namespace tarvo::helper
