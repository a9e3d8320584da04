// The reference service's reading of requests: any form body or request target is parsed into
// fields (or refused as badly encoded) and the fields reach the endpoint the service would run,
// on a demo database made once per run, before the first input. Input: a byte choosing the endpoint
// and the language, then the body (for the list requests the request target). "VIEWSTR" in the
// input stands for the demo account's list key, so that seeds reach the lists.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "account_keys.h"
#include "form_fields.h"
#include "reference_service.h"
#include "secret_hash.h"
#include "service_database.h"
#include "service_endpoints.h"
#include "sqlite_database.h"
#include "store_error.h"
#include "support/fuzz_support.h"
#include "util/text.h"

namespace {

using namespace tarvo::service;

// The demo account's stored hashes again with one iteration each: an input that names the
// account then costs microseconds, not the deliberate tenth of a second of a real hash.
void UseQuickHashesForTheDemoAccount(const std::filesystem::path& file) {
  const tarvo::Deployment& deployment = tarvo::fuzz::ExampleDeployment();
  AccountKeys keys = DeriveAccountKeys(kDemoUser, kDemoPassword, deployment);
  std::unique_ptr<Database> db = Database::Open(file, false);
  db->Prepare(
        "UPDATE accounts SET password_hash = ?, view_key_hash = ?, check_code_hash = ? "
        "WHERE name = ?")
      .BindAll(HashSecret(kDemoPassword, 1), HashSecret(keys.viewStr, 1),
               HashSecret(keys.checkCode, 1), kDemoUser)
      .Run();
}

struct DemoService {
  DemoService() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvo-fuzz-XXXXXX").string();
    folder = mkdtemp(pattern.data());
    CreateDemoDatabase(folder / "demo.db", tarvo::fuzz::ExampleDeployment());
    UseQuickHashesForTheDemoAccount(folder / "demo.db");
    db = std::make_unique<ServiceDatabase>(folder / "demo.db");
    endpoints = std::make_unique<ServiceEndpoints>(tarvo::fuzz::ExampleDeployment(), *db,
                                                   [] { return std::chrono::system_clock::now(); });
    viewStr = DeriveAccountKeys(kDemoUser, kDemoPassword, tarvo::fuzz::ExampleDeployment()).viewStr;
  }
  ~DemoService() {
    endpoints.reset();
    db.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  std::filesystem::path folder;
  std::unique_ptr<ServiceDatabase> db;
  std::unique_ptr<ServiceEndpoints> endpoints;
  std::string viewStr;
};

DemoService& Service() {
  static DemoService service;
  return service;
}

}  // namespace

// The demo database is made before the first input (hashing its passwords takes a while).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Service();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvo;
  fuzz::InputParts parts(data, size);
  uint8_t choice = parts.Byte();
  int endpoint = choice % 10;
  int lang = choice / 10 % 4;
  DemoService& service = Service();
  std::string text = ReplaceText(parts.Next(), "VIEWSTR", service.viewStr, {.replaceAll = true});

  bool listRequest = endpoint == 2 || endpoint == 3;
  std::optional<FormFields> fields =
      listRequest ? FormFields::ParseQuery(text) : FormFields::Parse(text);
  if (!fields) return 0;
  ServiceEndpoints& e = *service.endpoints;
  try {
    switch (endpoint) {
      case 0:
        e.Login(*fields, lang);
        break;
      case 1:
        e.ExpiryCheck(*fields, lang);
        break;
      case 2:
        e.LineList(*fields, lang);
        break;
      case 3:
        e.RouteList(*fields, lang);
        break;
      case 4:
        e.CredentialQuery(*fields);
        break;
      case 5:
        e.StatusReport(*fields, "127.0.0.1");
        break;
      case 6:
        e.Register(*fields);
        break;
      case 7:
        e.TopUp(*fields);
        break;
      case 8:
        e.ChangePassword(*fields);
        break;
      default:
        for (const char* name : {"UserID", "Upassword", "viewstr", "viewuser", ""})
          fields->Get(name);
        break;
    }
  } catch (const StoreError&) {
    // refused by the store: the service answers with its failure text
  } catch (const DatabaseError&) {
    // the database is busy or broken: the service answers 500
  }
  return 0;
}
