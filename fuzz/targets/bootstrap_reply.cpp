// The bootstrap line: any reply gives its fields, cut by the splitting rule, and they reach the
// session unchanged.
#include "account/bootstrap_reply.h"
#include "support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvo;
  std::string reply(fuzz::AsText(data, size));
  BootstrapReply fields = ParseBootstrapReply(reply);
  // Each of the eight fields must be no longer than the whole reply, since a field is either cut
  // from the reply or left empty.
  for (const std::string* field :
       {&fields.localIp, &fields.bypassIp, &fields.updateVersion, &fields.updateMode,
        &fields.gameRoutesFlag, &fields.serviceHost, &fields.updateUrl, &fields.ipChangeFlag})
    fuzz::Require(field->size() <= reply.size(), "a field comes from the reply");
  // The splitting rule cuts at each '|', so none may remain inside the service host.
  fuzz::Require(fields.serviceHost.find('|') == std::string::npos, "fields are cut at |");
  fuzz::Require(fields.updateUrl.find_first_of("()") == std::string::npos,
                "the download address is taken from inside its brackets");

  Session session;
  ApplyBootstrapReply(fields, session);
  // Only the download address and the local address (held as clientAddress) are compared once the
  // fields are applied.
  fuzz::Require(session.service.updateUrl == fields.updateUrl &&
                    session.service.clientAddress == fields.localIp,
                "the session holds the fields");
  return 0;
}
