// The login: the login window's whole sequence over canned replies, with the bootstrap line and
// the login reply from the input, as the login window reads them (decoded from the service's
// code page). Input: a byte for the interface language, the login reply, then optionally a NUL
// and the bootstrap line (a line naming the service when absent).
#include "account/account_dialogs.h"
#include "account/login_controller.h"
#include "account/remembered_login.h"
#include "platform/sim/memory_secret_store.h"
#include "platform/sim/recording_shell.h"
#include "protocol/endpoints.h"
#include "support/fuzz_support.h"

namespace {

class NoDialogs : public tarvo::AccountDialogs {
 public:
  void ShowRegistration() override {}
  void ShowTopUp() override {}
  void ShowPasswordChange() override {}
  void ShowUpdatePrompt() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvo;
  fuzz::InputParts parts(data, size);
  fuzz::ClientWorld world(kLangUnset);
  world.app.session.account.loggedIn = false;
  int entry = parts.Byte() % 3;
  std::string loginReply = parts.Next();
  std::string bootstrap = parts.Done() ? std::string("203.0.113.7-198.51.100.9|19.9-1-1|") +
                                             fuzz::ClientWorld::kServiceHost +
                                             "|(http://downloads.example/tarvo.exe)|2"
                                       : parts.Next();
  world.http.replies[endpoints::kBootstrap] = bootstrap;
  for (int lang : {kLangSimplified, kLangEnglish, kLangTraditional})
    world.http.replies[endpoints::LanguageVariant(endpoints::kLogin, lang)] = loginReply;

  ServiceClient service(world.http, world.app.session, world.app.deployment);
  MemorySecretStore secrets;
  RememberedLoginStore remembered(world.settings, secrets);
  NoDialogs dialogs;
  RecordingShell shell;
  fuzz::QuietWindowView loginView;
  LoginController login({service, remembered, world.main, dialogs, shell}, loginView);
  login.OnCreate();
  login.ChooseLanguage(entry);
  login.EditUserName("demo");
  login.EditPassword("demo2026");
  login.SetRememberPassword(true);
  login.LogIn();

  for (const std::string& url : shell.opened)
    fuzz::Require(url.starts_with("http://") || url.starts_with("https://"),
                  "only web addresses from the service are opened");
  return 0;
}
