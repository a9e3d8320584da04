/*
 * Hashes the trimmed name and password, with the deployment's salts, into the login keys and then
 * the check keys.
 */
#include "account/account_keys.h"

#include "util/md5.h"

namespace tarvo {

namespace {
constexpr std::size_t kViewStrLength = 8;
}

LoginKeys DeriveLoginKeys(const std::string& user, const std::string& password,
                          const Deployment& deployment) {
  LoginKeys keys;
  keys.userKey = Md5Hex(Md5Hex(user) + deployment.w1);
  keys.passKey = Md5Hex(Md5Hex(password) + deployment.w2);
  std::string d1 = Md5Hex(user + password);
  // ViewStrDrop characters are cut from the front of the digest before it is hashed again.
  std::string d2 = Md5Hex(d1).substr(static_cast<std::size_t>(deployment.viewStrDrop));
  keys.viewStr = Md5Hex(d2).substr(0, kViewStrLength);
  return keys;
}

// Reads the UserKey and PassKey the last login attempt stored. CheckKeyA is set first because
// CheckKeyB hashes it.
void DeriveCheckKeys(Session& session, const Deployment& deployment) {
  session.account.checkKeyA =
      Md5Hex(session.account.userKey + session.account.passKey + deployment.w3);
  session.account.checkKeyB = Md5Hex(session.account.checkKeyA + deployment.w4);
}

}  // namespace tarvo
