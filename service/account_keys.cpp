#include "account_keys.h"

#include "util/md5.h"
#include "util/text.h"

namespace tarvo::service {

namespace {

constexpr std::size_t kViewStrLength = 8;

}  // namespace

AccountKeys DeriveAccountKeys(std::string_view userName, std::string_view password,
                              const Deployment& deployment) {
  const std::string u = Trim(userName);
  const std::string p = Trim(password);

  // List key: MD5 of the joined name and password, MD5 again with the leading characters
  // dropped, and the first eight digits of a last MD5.
  std::string d1 = Md5Hex(u + p);
  std::string d2 = Md5Hex(d1).substr(static_cast<std::size_t>(deployment.viewStrDrop));
  std::string viewStr = Md5Hex(d2).substr(0, kViewStrLength);

  // Check code: two account keys, two check keys, then the check digits between them.
  std::string userKey = Md5Hex(Md5Hex(u) + deployment.w1);
  std::string passKey = Md5Hex(Md5Hex(p) + deployment.w2);
  std::string checkKeyA = Md5Hex(userKey + passKey + deployment.w3);
  std::string checkKeyB = Md5Hex(checkKeyA + deployment.w4);
  return {viewStr, Md5Hex(checkKeyA + deployment.checkDigitsC + checkKeyB)};
}

}  // namespace tarvo::service
