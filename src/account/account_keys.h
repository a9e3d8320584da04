#pragma once
// The keys derived from the account's name and password: UserKey, PassKey and ViewStr at each
// login attempt, CheckKeyA and CheckKeyB once the main window first shows.
#include <string>

#include "protocol/deployment.h"
#include "session/session.h"

namespace tarvo {

struct LoginKeys {
  std::string userKey;  // Md5Hex(Md5Hex(u) + W1)
  std::string passKey;  // Md5Hex(Md5Hex(p) + W2)
  std::string viewStr;  // first 8 of Md5Hex(Md5Hex(Md5Hex(u + p)) less its first ViewStrDrop)
};

// `user` and `password` are already trimmed.
LoginKeys DeriveLoginKeys(const std::string& user, const std::string& password,
                          const Deployment& deployment);

// CheckKeyA := Md5Hex(UserKey + PassKey + W3); CheckKeyB := Md5Hex(CheckKeyA + W4).
void DeriveCheckKeys(Session& session, const Deployment& deployment);

}  // namespace tarvo
