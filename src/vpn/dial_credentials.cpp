/*
 * Chooses the dial-up credentials for a line and reads the service's answer when the line's mark
 * does not settle them. CredentialsByMark answers marks "1" and "3" to "7" from the session's
 * account alone. QueryCredentials posts the server address with the account and check code, and
 * returns the raw reply. InterpretCredentialReply reads that text against the deployment's token
 * and separators.
 */
#include "vpn/dial_credentials.h"

#include <algorithm>
#include <array>

#include "protocol/endpoints.h"
#include "util/base64.h"
#include "util/scramble.h"
#include "util/split.h"

namespace tarvo {

namespace {

constexpr const char* kOwnCredentialsMark = "1";
constexpr std::array<const char*, 5> kPrefixedMarks = {"3", "4", "5", "6", "7"};
constexpr const char* kPrefixSeparator = "\\";

std::string DecodeTwice(const std::string& text) {
  return Base64Decode(Base64Decode(text));
}

}  // namespace

std::optional<DialCredentials> CredentialsByMark(const std::string& lineMarkNum,
                                                 const Session& session,
                                                 const Deployment& deployment) {
  // Mark "1" gives the account's own name and password, flagged as account credentials.
  if (lineMarkNum == kOwnCredentialsMark)
    return DialCredentials{session.account.userName, session.account.password, true};
  if (std::find(kPrefixedMarks.begin(), kPrefixedMarks.end(), lineMarkNum) != kPrefixedMarks.end())
    return DialCredentials{
        deployment.prefixP + lineMarkNum + kPrefixSeparator + session.account.userName,
        session.account.password, true};
  // Any other mark, an empty one included, gives nothing, which means the service must be asked.
  return std::nullopt;
}

CredentialReply InterpretCredentialReply(const std::string& reply, const Session& session,
                                         const Deployment& deployment) {
  using Outcome = CredentialReply::Outcome;
  if (reply.empty()) return {Outcome::NoAnswer, {}};
  if (reply == deployment.tokenT)
    return {Outcome::Credentials, {session.account.userName, session.account.password, true}};

  DialCredentials credentials;
  // A non-empty second piece marks the U S1 W form, so an issued name and password are used and
  // they are not the account's own.
  auto issued = Split5(reply, deployment.separatorS1);
  if (!issued[1].empty()) {
    credentials = {DecodeTwice(issued[0]), UnscramblePassword(issued[1], deployment.scramble),
                   false};
  } else {
    // Otherwise the reply is read as X S2 U. Piece 1 is the encoded name, and the account's
    // password is kept.
    auto prefixed = Split5(reply, deployment.separatorS2);
    credentials = {DecodeTwice(prefixed[1]), session.account.password, true};
  }
  // An empty name after decoding, in either form, is reported as NoUserName instead of
  // credentials.
  if (credentials.userName.empty()) return {Outcome::NoUserName, {}};
  return {Outcome::Credentials, std::move(credentials)};
}

std::string QueryCredentials(ServiceClient& service, const std::string& serverAddress) {
  const Session& session = service.session();
  return service.Post(service.ServerUrl(endpoints::kCredentialQuery),
                      {{"serverip", serverAddress},
                       {"username", session.account.userName},
                       {"Upassword", session.account.password},
                       {"checkcode", session.link.checkCode}},
                      kCredentialQueryTimeoutMs);
}

}  // namespace tarvo
