#pragma once
// The dial-up user name and password of a line, chosen by the line's mark (LineMarkNum): the
// account's own ("1"), the account's name behind the deployment's prefix ("3" to "7"), or, for
// every other mark, whatever the service answers to the credential query.
#include <optional>
#include <string>

#include "protocol/deployment.h"
#include "service_client/service_client.h"
#include "session/session.h"

namespace tarvo {

struct DialCredentials {
  std::string userName;
  std::string password;
  bool accountCredentialsUsed = true;  // the account's own password (no status reports)
  bool operator==(const DialCredentials&) const = default;
};

// The credentials a mark gives without asking the service; empty for the marks that ask.
std::optional<DialCredentials> CredentialsByMark(const std::string& lineMarkNum,
                                                 const Session& session,
                                                 const Deployment& deployment);

// What a reply to the credential query means.
struct CredentialReply {
  enum class Outcome {
    NoAnswer,    // empty reply: no answer, time-out, HTTP error or empty body
    NoUserName,  // the reply gave no user name
    Credentials,
  };
  Outcome outcome = Outcome::NoAnswer;
  DialCredentials credentials;  // with Outcome::Credentials
};

// The reply R read against the tokens: T = the account's own credentials; U S1 W = the issued
// name U (Base64 twice) and scrambled password W; X S2 U = the name U (Base64 twice) with the
// account's password. Pieces are cut as Split5 cuts them (empty pieces dropped).
CredentialReply InterpretCredentialReply(const std::string& reply, const Session& session,
                                         const Deployment& deployment);

// The credential query for `serverAddress` to ServerHost (read time-out 4000 ms, no failover);
// the reply text, empty on any failure.
std::string QueryCredentials(ServiceClient& service, const std::string& serverAddress);

inline constexpr int kCredentialQueryTimeoutMs = 4000;

}  // namespace tarvo
