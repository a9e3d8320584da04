// The expiry check's reply while a link is up: any reply bytes, decoded from the service's code
// page, either end the link (the three keywords), warn of the days left, or change nothing.
// Input: a byte for the interface language, then the reply.
#include "account/account_checks.h"
#include "protocol/endpoints.h"
#include "support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvo;
  fuzz::InputParts parts(data, size);
  fuzz::ClientWorld world(fuzz::LangModeOf(parts.Byte()));
  std::string reply = parts.Next();
  for (int lang : {kLangSimplified, kLangEnglish, kLangTraditional})
    world.http.replies[endpoints::LanguageVariant(endpoints::kExpiryCheck, lang)] = reply;

  ServiceClient service(world.http, world.app.session, world.app.deployment);
  int disconnects = 0;
  AccountChecks checks(world.view, world.main.state(), service, [&] { ++disconnects; });
  for (int i = 0; i < 3; ++i) checks.CheckExpiry();

  bool keyword = reply == endpoints::kReplyExpire || reply == endpoints::kReplyUseup ||
                 reply == endpoints::kReplyError;
  fuzz::Require(keyword ? disconnects == 3 : disconnects == 0, "only the keywords end the link");
  fuzz::Require(world.app.session.account.expiryHintCount <= AccountChecks::kMaxHints,
                "at most two warnings of the days left");
  return 0;
}
