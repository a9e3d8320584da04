/*
 * Answers each request of the client protocol with a ServiceEndpoints method that takes the parsed
 * form or query fields and returns the reply text. Each method reads and writes through the
 * ServiceDatabase and takes the time from Now(). Account requests trim the name and password,
 * authenticate them against the stored hashes, and map a standing other than Valid to its protocol
 * keyword before doing their own work. List requests first check the view key. Malformed input is
 * answered with reply::kError, or with empty text for the lists. Operator settings supply the
 * bootstrap fields, the registration switch, the trial length and the stale time.
 */
#include "service_endpoints.h"

#include "account_keys.h"
#include "catalogue_documents.h"
#include "protocol/endpoints.h"
#include "protocol/texts.h"
#include "secret_hash.h"
#include "util/base64.h"
#include "util/scramble.h"
#include "util/text.h"
#include "validation.h"
#include "web_pages.h"

namespace tarvo::service {

namespace {

constexpr const char* kDownloadPage = "/tarvoclient199/download.htm";
constexpr const char* kMappedIPv4Prefix = "::ffff:";
constexpr const char* kPrefixedReplyLead = "ok";  // any non-empty text before S2 serves
constexpr std::size_t kMaxUniqueIdLength = 64;
constexpr std::size_t kMaxAddressFieldLength = 255;
constexpr std::size_t kPasswordPadLength = 64;
constexpr const char* kPadAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string PlainAddress(const std::string& address) {
  if (address.rfind(kMappedIPv4Prefix, 0) == 0)
    return address.substr(std::string(kMappedIPv4Prefix).size());
  return address;
}

// Name and password of an account request, trimmed as the client trims them.
struct Credentials {
  std::string name;
  std::string password;
};
// nullopt only when a field is missing. A field that is present but empty comes back as empty
// text.
std::optional<Credentials> ReadCredentials(const FormFields& form, const char* nameField,
                                           const char* passwordField) {
  std::optional<std::string> name = form.Get(nameField);
  std::optional<std::string> password = form.Get(passwordField);
  if (!name || !password) return std::nullopt;
  return Credentials{Trim(*name), Trim(*password)};
}

// Parses plain decimal digits up to max without overflow. Empty text, more than 19 characters, a
// sign or any other non-digit gives nullopt.
std::optional<int64_t> ParseCounter(const std::optional<std::string>& text, int64_t max) {
  static constexpr std::size_t kMaxDigits = 19;
  if (!text || text->empty() || text->size() > kMaxDigits) return std::nullopt;
  int64_t value = 0;
  for (char c : *text) {
    if (c < '0' || c > '9') return std::nullopt;
    // Refuses the digit before value * 10 + digit could pass max. With max UINT32_MAX,
    // "4294967296" stops at its last digit: value is 429496729, above (4294967295 - 6) / 10 =
    // 429496728.
    if (value > (max - (c - '0')) / 10) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::string StandingKeyword(AccountStanding standing) {
  // Every standing other than FreeTestUsedUp is reported as expired.
  return standing == AccountStanding::FreeTestUsedUp ? reply::kUseup : reply::kExpire;
}

}  // namespace

std::string ServiceEndpoints::Bootstrap(const RequestAddresses& addresses) {
  OperatorSettings& settings = db_.settings();
  std::string local = PlainAddress(addresses.local);
  std::string host = settings.Get(setting::kServiceHost);
  if (host.empty()) host = local + ":" + std::to_string(addresses.localPort);
  std::string bypass = settings.Get(setting::kBypassAddress);
  // When the local address is not dotted IPv4, the bypass field stays empty.
  if (bypass.empty() && IsDottedIPv4(local)) bypass = local;
  std::string download = settings.Get(setting::kDownloadUrl);
  if (download.empty()) download = "http://" + host + kDownloadPage;
  return PlainAddress(addresses.remote) + "-" + bypass + "|" +
         settings.Get(setting::kUpdateVersion) + "-" + settings.Get(setting::kUpdateMode) + "-" +
         settings.Get(setting::kGameRoutes) + "|" + host + "|(" + download + ")|" +
         settings.Get(setting::kIpChange);
}

std::string ServiceEndpoints::Login(const FormFields& form, int langMode) {
  std::optional<Credentials> credentials = ReadCredentials(form, "UserID", "Upassword");
  if (!credentials) return reply::kError;
  std::optional<Account> account =
      db_.accounts().Authenticate(credentials->name, credentials->password);
  if (!account) return reply::kError;
  AccountStanding standing = StandingOf(*account, Now());
  if (standing != AccountStanding::Valid) return StandingKeyword(standing);
  std::string until = FormatTime(account->expiresAt);
  // langMode picks the English or the Chinese text, and free-test accounts get their own wording.
  return account->freeTest ? PickText(langMode, "Free test until:" + until, "免费测试至：" + until)
                           : PickText(langMode, "Expiry date:" + until, "到期时间：" + until);
}

std::string ServiceEndpoints::ExpiryCheck(const FormFields& form, int langMode) {
  std::optional<Credentials> credentials = ReadCredentials(form, "UserID", "Upassword");
  if (!credentials) return reply::kError;
  std::optional<Account> account =
      db_.accounts().Authenticate(credentials->name, credentials->password);
  if (!account) return reply::kError;
  int64_t now = Now();
  AccountStanding standing = StandingOf(*account, now);
  if (standing != AccountStanding::Valid) return StandingKeyword(standing);
  std::string days = std::to_string(RemainingDays(account->expiresAt, now));
  return PickText(langMode, "remaind day:" + days, "剩余天数:" + days);
}

bool ServiceEndpoints::ViewKeyMatches(const FormFields& query) {
  std::optional<std::string> viewStr = query.Get("viewstr");
  std::optional<std::string> user = query.Get("viewuser");
  if (!viewStr || !user) return false;
  // Looks the account up by name alone, because the list query carries the view key but no
  // password.
  std::optional<Account> account = db_.accounts().Find(*user);
  return account && VerifySecret(*viewStr, account->hashes.viewKey);
}

std::string ServiceEndpoints::LineList(const FormFields& query, int langMode) {
  if (!ViewKeyMatches(query)) return {};
  // Passes the stale time, so links not reported within that many seconds drop out of the
  // per-server live counts.
  int64_t stale = db_.settings().GetNumber(setting::kStaleSeconds);
  return RenderLineList(db_.catalogue().Areas(), langMode, deployment_.scramble,
                        db_.connections().LiveLinksByServer(Now(), stale));
}

std::string ServiceEndpoints::RouteList(const FormFields& query, int langMode) {
  if (!ViewKeyMatches(query)) return {};
  return RenderRouteList(db_.catalogue().RouteSets(true), langMode);
}

std::string ServiceEndpoints::CredentialQuery(const FormFields& form) {
  std::optional<Credentials> credentials = ReadCredentials(form, "username", "Upassword");
  std::optional<std::string> server = form.Get("serverip");
  std::optional<std::string> checkCode = form.Get("checkcode");
  if (!credentials || !server || !checkCode) return reply::kError;
  std::optional<Account> account =
      db_.accounts().Authenticate(credentials->name, credentials->password);
  // Needs both the password and the check code to match their separate hashes.
  if (!account || !VerifySecret(*checkCode, account->hashes.checkCode)) return reply::kError;
  AccountStanding standing = StandingOf(*account, Now());
  if (standing != AccountStanding::Valid) return StandingKeyword(standing);
  std::optional<Line> line = db_.catalogue().FindLineByAddress(*server);
  if (!line) return reply::kError;

  auto twiceEncoded = [](const std::string& name) { return Base64Encode(Base64Encode(name)); };
  switch (line->credentials) {
    case CredentialMode::Own:
      // A line of mode Own gets the deployment's fixed token.
      return deployment_.tokenT;
    case CredentialMode::Issued:
      // The dial user is Base64-encoded twice and followed by separator S1. ScramblePassword gets
      // a fresh set of 64 random characters from kPadAlphabet on each call.
      return twiceEncoded(line->dialUser) + deployment_.separatorS1 +
             ScramblePassword(line->dialPassword, deployment_.scramble,
                              RandomText(kPasswordPadLength, kPadAlphabet));
    case CredentialMode::Prefixed:
      return std::string(kPrefixedReplyLead) + deployment_.separatorS2 +
             twiceEncoded(line->dialPrefix + account->name);
  }
  // Reached only if the line's mode holds a value outside the three listed modes.
  return reply::kError;
}

std::string ServiceEndpoints::StatusReport(const FormFields& form,
                                           const std::string& remoteAddress) {
  std::optional<std::string> user = form.Get("username");
  std::optional<std::string> uniqueId = form.Get("uniqueid");
  std::optional<std::string> server = form.Get("serverip");
  std::optional<std::string> peer = form.Get("userpeerip");
  std::optional<std::string> client = form.Get("clientip");
  // Byte counters are bounded by UINT32_MAX and the online time by INT64_MAX. A value beyond its
  // bound makes the whole report kError.
  std::optional<int64_t> sent = ParseCounter(form.Get("xmitdata"), UINT32_MAX);
  std::optional<int64_t> received = ParseCounter(form.Get("recvdata"), UINT32_MAX);
  std::optional<int64_t> online = ParseCounter(form.Get("onlinetime"), INT64_MAX);
  if (!user || !uniqueId || !IsPrintableToken(*uniqueId, kMaxUniqueIdLength) || !server || !peer ||
      !client || !sent || !received || !online)
    return reply::kError;
  // Each address field is at most 255 characters and must pass IsContactText.
  for (const std::string* address : {&*server, &*peer, &*client})
    if (address->size() > kMaxAddressFieldLength || !IsContactText(*address)) return reply::kError;
  // Status reports carry no password, so the account is found by name only.
  std::optional<Account> account = db_.accounts().Find(*user);
  if (!account) return reply::kError;

  ConnectionReport report;
  report.accountId = account->id;
  report.maxConnections = account->maxConnections;
  report.uniqueId = *uniqueId;
  report.serverIp = *server;
  report.clientIp = *client;
  report.peerIp = *peer;
  report.reportedFrom = PlainAddress(remoteAddress);
  report.sentBytes = *sent;
  report.receivedBytes = *received;
  report.onlineMs = *online;
  // Report decides whether this link fits within the account's connection limit, using the stale
  // time. A refusal is answered with the deployment's tokenE.
  bool allowed =
      db_.connections().Report(report, Now(), db_.settings().GetNumber(setting::kStaleSeconds));
  return allowed ? reply::kOk : deployment_.tokenE;
}

std::string ServiceEndpoints::Register(const FormFields& form) {
  // Registration is checked before any field is read, so a closed service answers even a malformed
  // request with kRegistrationClosed.
  if (db_.settings().Get(setting::kRegistration) != "open") return reply::kRegistrationClosed;
  auto field = [&](const char* name) { return Trim(form.Get(name).value_or("")); };
  std::optional<std::string> password = form.Get("Upassword");
  std::optional<std::string> confirmation = form.Get("Upassword2");
  std::string name = field("UserID");
  if (!IsAccountName(name) || !password || !confirmation ||
      !IsAcceptablePassword(Trim(*password)) || Trim(*password) != Trim(*confirmation))
    return reply::kError;

  NewAccount account;
  account.name = name;
  account.contact = {field("User_True"), field("User_Mobile"), field("Email_Address"),
                     field("User_QQ"), field("User_Address")};
  account.machine = {field("usersid"), field("usermac"), field("userpcname"), field("userosname")};
  const ContactDetails& c = account.contact;
  const MachineIdentity& m = account.machine;
  // At least one of the five contact fields must be non-empty.
  if (c.fullName.empty() && c.mobile.empty() && c.email.empty() && c.qq.empty() &&
      c.address.empty())
    return reply::kError;
  for (const std::string* text :
       {&c.fullName, &c.mobile, &c.email, &c.qq, &c.address, &m.sid, &m.mac, &m.name, &m.os})
    if (!IsContactText(*text)) return reply::kError;

  if (db_.accounts().Find(name)) return reply::kNameTaken;  // saves the hashing for a taken name
  int64_t now = Now();
  account.hashes = HashPassword(name, *password, deployment_);
  // With the default trial-hours of 24, the account expires 24 hours after now. With 0, it expires
  // at once.
  account.expiresAt = now + db_.settings().GetNumber(setting::kTrialHours) * kSecondsPerHour;
  account.freeTest = true;
  account.maxConnections = 1;
  // Create can still fail if the name was taken after the Find above, and that is answered as a
  // taken name too.
  return db_.accounts().Create(account, now) ? reply::kOk : reply::kNameTaken;
}

std::string ServiceEndpoints::TopUp(const FormFields& form) {
  std::optional<Credentials> credentials = ReadCredentials(form, "UserID", "Upassword");
  std::optional<std::string> number = form.Get("mycardid");
  std::optional<std::string> cardPassword = form.Get("mycardpass");
  if (!credentials || !number || !cardPassword) return reply::kError;
  // AccountStore checks the account and the card and records the top-up. Here only its result is
  // mapped to a reply.
  switch (db_.accounts().TopUp(credentials->name, credentials->password, Trim(*number),
                               Trim(*cardPassword), Now())) {
    case TopUpResult::Ok:
      return reply::kOk;
    case TopUpResult::BadAccount:
      return reply::kBadAccount;
    case TopUpResult::BadCard:
      return reply::kBadCard;
    case TopUpResult::CardExpired:
      return reply::kCardExpired;
  }
  // Reached only for a result outside the four listed cases.
  return reply::kError;
}

std::string ServiceEndpoints::ChangePassword(const FormFields& form) {
  std::optional<Credentials> credentials = ReadCredentials(form, "UserID", "Upassword");
  std::optional<std::string> fresh = form.Get("Upassword1");
  std::optional<std::string> confirmation = form.Get("Upassword2");
  if (!credentials || !fresh || !confirmation) return reply::kError;
  // Wrong current credentials get kBadAccount, which is distinct from the kError given for missing
  // fields or an unacceptable new password.
  if (!db_.accounts().Authenticate(credentials->name, credentials->password))
    return reply::kBadAccount;
  if (!IsAcceptablePassword(Trim(*fresh)) || Trim(*fresh) != Trim(*confirmation))
    return reply::kError;
  db_.accounts().SetPassword(credentials->name,
                             HashPassword(credentials->name, *fresh, deployment_));
  return reply::kOk;
}

std::string ServiceEndpoints::GamePage(bool hotOnly) {
  return RenderGamePage(db_.catalogue().RouteSets(false), hotOnly, deployment_.codePage);
}

}  // namespace tarvo::service
