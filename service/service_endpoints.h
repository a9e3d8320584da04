#pragma once
// What the service answers to each request, as UTF-8 text (the HTTP layer encodes it in the
// deployment's code page). Replies follow the client's conventions: a keyword, or data.
#include <string>

#include "form_fields.h"
#include "protocol/deployment.h"
#include "service_database.h"
#include "service_time.h"

namespace tarvo::service {

namespace reply {
inline constexpr const char* kOk = "ok";
inline constexpr const char* kError = "error";
inline constexpr const char* kExpire = "expire";
inline constexpr const char* kUseup = "useup";
inline constexpr const char* kRegistrationClosed = "1";
inline constexpr const char* kNameTaken = "2";
inline constexpr const char* kBadAccount = "1";
inline constexpr const char* kBadCard = "2";
inline constexpr const char* kCardExpired = "3";
}  // namespace reply

// Where a request came from and to which of the service's addresses.
struct RequestAddresses {
  std::string remote;  // the client
  std::string local;   // the service's address the request reached
  int localPort = 0;
};

class ServiceEndpoints {
 public:
  ServiceEndpoints(const Deployment& deployment, ServiceDatabase& db, Clock clock)
      : deployment_(deployment), db_(db), clock_(std::move(clock)) {}

  // "client-bypass|version-mode-game routes|service host|(download)|ip change".
  std::string Bootstrap(const RequestAddresses& addresses);
  // UserID, Upassword: a keyword, or the account's expiry line in the endpoint's language.
  std::string Login(const FormFields& form, int langMode);
  // UserID, Upassword: a keyword, or "remaining days:count" in the endpoint's language.
  std::string ExpiryCheck(const FormFields& form, int langMode);
  // viewstr, viewuser: the catalogue, or empty text when the key does not match the account.
  std::string LineList(const FormFields& query, int langMode);
  std::string RouteList(const FormFields& query, int langMode);
  // serverip, username, Upassword, checkcode: T, or U S1 W, or X S2 U, or a keyword.
  std::string CredentialQuery(const FormFields& form);
  // serverip, userpeerip, clientip, uniqueid, username, xmitdata, recvdata, onlinetime:
  // E when the account is beyond its connection limit, otherwise "ok".
  std::string StatusReport(const FormFields& form, const std::string& remoteAddress);
  std::string Register(const FormFields& form);        // "ok", "1" closed, "2" name taken
  std::string TopUp(const FormFields& form);           // "ok", "1", "2", "3"
  std::string ChangePassword(const FormFields& form);  // "ok", "1"
  std::string GamePage(bool hotOnly);

 private:
  int64_t Now() const { return UnixSeconds(clock_()); }
  bool ViewKeyMatches(const FormFields& query);

  const Deployment& deployment_;
  ServiceDatabase& db_;
  Clock clock_;
};

}  // namespace tarvo::service
