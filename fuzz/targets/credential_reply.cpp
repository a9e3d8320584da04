// The credential query's reply: any reply bytes, decoded from the service's code page, give no
// answer, no user name, or credentials with a user name; the credentials then meet the dial-up
// backends' checks like any other.
#include "platform/link_profile_checks.h"
#include "protocol/endpoints.h"
#include "support/fuzz_support.h"
#include "vpn/dial_credentials.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvo;
  fuzz::ClientWorld world(kLangSimplified);
  world.http.replies[endpoints::kCredentialQuery] = std::string(fuzz::AsText(data, size));
  ServiceClient service(world.http, world.app.session, world.app.deployment);

  std::string reply = QueryCredentials(service, "198.51.100.20");
  CredentialReply meaning =
      InterpretCredentialReply(reply, world.app.session, world.app.deployment);
  if (meaning.outcome == CredentialReply::Outcome::Credentials) {
    fuzz::Require(!meaning.credentials.userName.empty(), "credentials carry a user name");
    AreUsableCredentials(meaning.credentials.userName, meaning.credentials.password);
  }
  fuzz::Require(reply.empty() == (meaning.outcome == CredentialReply::Outcome::NoAnswer),
                "only an empty reply is no answer");
  return 0;
}
