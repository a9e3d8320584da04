#pragma once
// The keys a client derives from the user name and password it logs in with, which the
// service checks: the list key sent as "viewstr" and the check code of the credential query.
// Both are chains of lowercase-hex MD5 with the deployment's words; name and password are
// trimmed of blanks first, as the client does.
#include <string>
#include <string_view>

#include "protocol/deployment.h"

namespace tarvo::service {

struct AccountKeys {
  std::string viewStr;    // 8 hexadecimal digits
  std::string checkCode;  // 32 hexadecimal digits
};

AccountKeys DeriveAccountKeys(std::string_view userName, std::string_view password,
                              const Deployment& deployment);

}  // namespace tarvo::service
