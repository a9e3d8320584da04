#pragma once
// The helper's name, object and interface on the system bus, and the errors it answers with:
// shared by tarvo-helper and the front ends' backends that call it.

namespace tarvo::helper {

inline constexpr char kBusName[] = "net.tarvo.VpnClient.Helper1";
inline constexpr char kObjectPath[] = "/net/tarvo/VpnClient/Helper1";
inline constexpr char kInterface[] = "net.tarvo.VpnClient.Helper1";

// The D-Bus error names the helper answers with (kInterface + ".Error." + the kind).
inline constexpr char kErrorInvalidArgument[] = "net.tarvo.VpnClient.Helper1.Error.InvalidArgument";
inline constexpr char kErrorNotAuthorized[] = "net.tarvo.VpnClient.Helper1.Error.NotAuthorized";
inline constexpr char kErrorNotOwner[] = "net.tarvo.VpnClient.Helper1.Error.NotOwner";
inline constexpr char kErrorNoSuchLink[] = "net.tarvo.VpnClient.Helper1.Error.NoSuchLink";
inline constexpr char kErrorBusy[] = "net.tarvo.VpnClient.Helper1.Error.Busy";
inline constexpr char kErrorFailed[] = "net.tarvo.VpnClient.Helper1.Error.Failed";

}  // namespace tarvo::helper
