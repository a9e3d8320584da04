/*
 * Splits the bootstrap line into fields, tests the service host it names, renders a refused host
 * for a message, and copies the other fields into the session's service state.
 */
#include "account/bootstrap_reply.h"

#include "protocol/deployment.h"
#include "util/split.h"
#include "util/text.h"

namespace tarvo {

namespace {
enum Field { kAddresses, kUpdate, kServiceHost, kDownload, kIpChange };
}

BootstrapReply ParseBootstrapReply(const std::string& reply) {
  auto fields = Split5(reply, "|");
  BootstrapReply out;
  auto addresses = Split5(fields[kAddresses], "-");
  out.localIp = addresses[0];
  out.bypassIp = addresses[1];
  auto update = Split5(fields[kUpdate], "-");
  out.updateVersion = update[0];
  out.updateMode = update[1];
  out.gameRoutesFlag = update[2];
  out.serviceHost = fields[kServiceHost];
  // For "(dl)", splitting on "(" drops the empty leading piece and leaves "dl)". Splitting that on
  // ")" leaves "dl".
  out.updateUrl = Split5(Split5(fields[kDownload], "(")[0], ")")[0];
  out.ipChangeFlag = fields[kIpChange];
  return out;
}

bool NamesUsableServiceHost(const BootstrapReply& reply) {
  return IsServiceHost(reply.serviceHost);
}

// The cut is by bytes and SanitizeUtf8 runs on what remains. Bytes below 0x20 and 0x7f then become
// "?", and bytes of 0x80 and above are kept.
std::string ShownServiceHost(const std::string& host) {
  bool longer = host.size() > kShownHostLength;
  std::string shown = SanitizeUtf8(std::string_view(host).substr(0, kShownHostLength));
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return longer ? shown + "..." : shown;
}

// Flags are exact matches: "2" offers a feature, and anything else, an empty field included, does
// not. The caller assigns the service host.
void ApplyBootstrapReply(const BootstrapReply& reply, Session& session) {
  session.service.clientAddress = reply.localIp;
  session.service.bypassAddress = reply.bypassIp;
  session.service.updateVersion = reply.updateVersion;
  session.service.updateForced = reply.updateMode == kForcedUpdate;
  session.service.gameRoutesOffered = reply.gameRoutesFlag == kOffered;
  session.service.updateUrl = reply.updateUrl;
  session.service.ipChangeOffered = reply.ipChangeFlag == kOffered;
}

}  // namespace tarvo
