// The bootstrap line, the service's conventions (code page, failure replies, HTTP errors for
// its own faults), failover between two instances, and starting up.
#include <gtest/gtest.h>

#include <httplib.h>

#include "protocol/endpoints.h"
#include "service_fixture.h"
#include "service_time.h"
#include "support/loopback_server.h"
#include "util/codepage.h"
#include "util/split.h"

namespace tarvo::service::testing {
namespace {

using namespace tarvo::endpoints;

// The bootstrap reply as the client cuts it.
struct BootstrapFields {
  // The eight values the client takes from the bootstrap line, in the order CutBootstrap fills
  // them.
  std::string localIp, bypassIp, version, updateMode, gameRoutes, serviceHost, downloadUrl,
      ipChange;
};
// Fields are split on "|". Field 0 gives the local and bypass addresses split on "-". Field 1
// gives version, update mode and game routes split on "-". Field 2 is the service host. From field
// 3, the text before the first "(" and then before the first ")" is the download URL. Field 4 is
// the IP change value.
BootstrapFields CutBootstrap(const std::string& reply) {
  auto fields = Split5(reply, "|");
  auto addresses = Split5(fields[0], "-");
  auto version = Split5(fields[1], "-");
  auto download = Split5(Split5(fields[3], "(")[0], ")");
  return {addresses[0], addresses[1], version[0],  version[1],
          version[2],   fields[2],    download[0], fields[4]};
}

class ServiceProtocolTest : public ServiceTest {};

// With no operator settings, the bootstrap names this instance for both the service host and the
// download page.
TEST_F(ServiceProtocolTest, BootstrapNamesThisInstanceUntilTheOperatorSaysOtherwise) {
  BootstrapFields defaults = CutBootstrap(Get(kBootstrap));
  EXPECT_EQ(defaults.localIp, "127.0.0.1");
  EXPECT_EQ(defaults.bypassIp, "127.0.0.1");
  EXPECT_EQ(defaults.version, "19.9");
  EXPECT_EQ(defaults.updateMode, "1");
  EXPECT_EQ(defaults.gameRoutes, "2");
  EXPECT_EQ(defaults.serviceHost, service_->HostAndPort());
  EXPECT_EQ(defaults.downloadUrl,
            "http://" + service_->HostAndPort() + "/tarvoclient199/download.htm");
  EXPECT_EQ(defaults.ipChange, "2");

  OperatorSettings& settings = Data().settings();
  settings.Set("service-host", "svc.example.net:8080");
  settings.Set("bypass-address", "203.0.113.5");
  settings.Set("update-version", "20.0");
  settings.Set("update-mode", "3");
  // Setting game-routes to "off" makes the field read "1", where the default reads "2".
  settings.Set("game-routes", "off");
  settings.Set("download-url", "http://dl.example.net/tarvo-20.0.exe");
  settings.Set("ip-change", "1");
  BootstrapFields changed = CutBootstrap(Get(kBootstrap));
  // The local address is not an operator setting and stays the same.
  EXPECT_EQ(changed.localIp, "127.0.0.1");
  EXPECT_EQ(changed.bypassIp, "203.0.113.5");
  EXPECT_EQ(changed.version, "20.0");
  EXPECT_EQ(changed.updateMode, "3");
  EXPECT_EQ(changed.gameRoutes, "1");
  EXPECT_EQ(changed.serviceHost, "svc.example.net:8080");
  EXPECT_EQ(changed.downloadUrl, "http://dl.example.net/tarvo-20.0.exe");
  EXPECT_EQ(changed.ipChange, "1");
}

// Each setting that would break the bootstrap line or is out of range must throw StoreError. The
// bootstrap must come out unchanged afterward.
TEST_F(ServiceProtocolTest, SettingsThatWouldBreakTheBootstrapLineAreRefused) {
  struct Case {
    const char* key;
    const char* value;
  } refused[] = {
      {"service-host", "bad host:1"},
      {"service-host", "svc:99999"},
      {"bypass-address", "203.0.113"},
      {"bypass-address", "a-b"},
      {"update-version", "20-0"},
      {"update-version", ""},
      {"update-mode", "x"},
      {"download-url", "http://x|y"},
      {"download-url", "ftp://x"},
      {"download-url", "http://x)"},
      {"game-routes", "maybe"},
      {"registration", "sometimes"},
      {"stale-seconds", "5"},
      {"trial-hours", "-1"},
      {"no-such-key", "1"},
  };
  std::string before = Get(kBootstrap);
  for (const Case& c : refused)
    EXPECT_THROW(Data().settings().Set(c.key, c.value), StoreError) << c.key << c.value;
  EXPECT_EQ(Get(kBootstrap), before);
}

TEST_F(ServiceProtocolTest, RepliesAreInTheDeploymentsCodePage) {
  httplib::Client raw("127.0.0.1", service_->port());
  // A raw client shows the exact bytes and header, without the client's own code-page handling.
  auto res =
      raw.Post(kLogin, "UserID=demo&Upassword=demo2026", "application/x-www-form-urlencoded");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->get_header_value("Content-Type"), "text/plain; charset=GBK");
  std::string until = FormatTime(Data().accounts().Find(kDemoUser)->expiresAt);
  EXPECT_EQ(res->body, EncodeCodePage("到期时间：" + until, "GBK"));

  // A second instance on the same database, with a UTF-8 deployment, sends the same text
  // unencoded.
  Deployment utf8 = deployment_;
  utf8.codePage = "UTF-8";
  ReferenceService other(utf8, database_);
  other.Start();
  httplib::Client rawUtf8("127.0.0.1", other.port());
  auto resUtf8 =
      rawUtf8.Post(kLogin, "UserID=demo&Upassword=demo2026", "application/x-www-form-urlencoded");
  ASSERT_TRUE(resUtf8);
  EXPECT_EQ(resUtf8->body, "到期时间：" + until);
}

// Unreadable requests still get HTTP 200 with the endpoint's failure reply, and the service keeps
// serving after them.
TEST_F(ServiceProtocolTest, UnreadableRequestsGetTheEndpointsFailureReply) {
  httplib::Client raw("127.0.0.1", service_->port());
  const char* form = "application/x-www-form-urlencoded";
  struct Case {
    const char* path;
    std::string body;
    std::string reply;
  } cases[] = {
      {kLogin, "UserID=demo&Upassword=demo2026&x=" + std::string(70 * 1024, 'a'),
       "error"},  // over the size limit
      {"/sysadmin/useradmin/userchecktarvo199_en.php", std::string(70 * 1024, 'a'), "error"},
      {kLogin, "UserID=demo&Upassword=demo%2", "error"},  // bad percent-encoding
      {kLogin, "UserID=demo&Upassword=demo%G026", "error"},
      {kLogin, "", "error"},
      {kLogin, "&&&", "error"},
      {kTopUp, std::string(70 * 1024, '&'), "error"},
      {kStatusReport, "uniqueid=%", "error"},
      {kRegister, "UserID=bytes&Upassword=abcdef&Upassword2=abcdef&User_True=%FF%FE",
       "error"},  // not UTF-8
      {kCredentialQuery, "serverip=198.51.100.11&username=demo&Upassword=demo2026", "error"},
  };
  for (const Case& c : cases) {
    auto res = raw.Post(c.path, c.body, form);
    ASSERT_TRUE(res) << c.path;
    EXPECT_EQ(res->status, 200) << c.path;
    EXPECT_EQ(res->body, c.reply) << c.path << " " << c.body.substr(0, 60);
  }
  // A list with a bad key encoding gives an empty body with status 200.
  auto list = raw.Get(std::string(kLineList) + "?viewstr=%zz&&viewuser=demo");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->status, 200);
  EXPECT_EQ(list->body, "");
  // The service keeps answering.
  EXPECT_EQ(raw.Post(kLogin, "UserID=demo&Upassword=demo2026", form)->body.empty(), false);
}

// Two instances share one database. Link limits are counted across both, and the client switches
// to the backup when the primary is down.
TEST_F(ServiceProtocolTest, TwoInstancesOfOneDatabaseServeAsEachOthersBackup) {
  std::unique_ptr<ReferenceService> backup = StartInstance(database_);
  session_.service.host = service_->HostAndPort();
  session_.service.backupHost = backup->HostAndPort();

  // Live links are counted across both instances.
  std::vector<FormField> report = {{"serverip", "198.51.100.14"},
                                   {"userpeerip", "192.0.2.50"},
                                   {"clientip", ""},
                                   {"uniqueid", "A"},
                                   {"username", kDemoUser},
                                   {"xmitdata", "0"},
                                   {"recvdata", "0"},
                                   {"onlinetime", "0"}};
  // A is placed through the primary and B directly through the backup. C is then the third link
  // against a limit of two, so it is told E.
  EXPECT_EQ(client_.PostWithFailover(kStatusReport, report, kPostTimeoutMs), "ok");
  report[3].value = "B";
  EXPECT_EQ(client_.Post(ServiceClient::Url(backup->HostAndPort(), kStatusReport), report,
                         kPostTimeoutMs),
            "ok");
  report[3].value = "C";
  EXPECT_EQ(client_.PostWithFailover(kStatusReport, report, kPostTimeoutMs), deployment_.tokenE);

  service_->Stop();
  // With the primary stopped, PostWithFailover must reach the backup and get its English login
  // reply.
  std::string reply = client_.PostWithFailover(
      endpoints::LanguageVariant(kLogin, kLangEnglish),
      {{"UserID", kDemoUser}, {"Upassword", kDemoPassword}}, kPostTimeoutMs);
  EXPECT_EQ(reply.rfind("Expiry date:", 0), 0u) << reply;
  EXPECT_EQ(session_.service.host, backup->HostAndPort());  // later requests go to the backup
  EXPECT_FALSE(Get(std::string(kLineList) + ListQuery(kDemoUser, kDemoPassword)).empty());

  // The bootstrap falls back the same way, and the fallback names itself as the service.
  std::string primaryCheck =
      client_.HttpGet(ServiceClient::Url(service_->HostAndPort(), kBootstrap));
  // The stopped primary gives no bootstrap reply, so only the backup can answer.
  EXPECT_EQ(primaryCheck, "");
  std::string fallback = client_.HttpGet(ServiceClient::Url(backup->HostAndPort(), kBootstrap));
  EXPECT_EQ(CutBootstrap(fallback).serviceHost, backup->HostAndPort());
}

// A database fault must be an HTTP error rather than a failure reply, so the client switches to
// its backup.
TEST_F(ServiceProtocolTest, AFaultOfTheServiceIsAnHttpErrorSoTheClientTriesItsBackup) {
  std::filesystem::path backupDatabase = dir_ / "backup.db";
  std::filesystem::copy_file(database_, backupDatabase);
  std::unique_ptr<ReferenceService> backup = StartInstance(backupDatabase);
  session_.service.backupHost = backup->HostAndPort();
  {
    // Dropping the connections table makes every status report on the primary fail. The scope
    // closes the handle before any request.
    auto db = Database::Open(database_, false);
    db->Exec("DROP TABLE connections");
  }
  std::vector<FormField> report = {{"serverip", "198.51.100.14"},
                                   {"userpeerip", "192.0.2.50"},
                                   {"clientip", ""},
                                   {"uniqueid", "A"},
                                   {"username", kDemoUser},
                                   {"xmitdata", "0"},
                                   {"recvdata", "0"},
                                   {"onlinetime", "0"}};
  httplib::Client raw("127.0.0.1", service_->port());
  auto res = raw.Post(kStatusReport, CurlHttpClient::EncodeForm(report),
                      "application/x-www-form-urlencoded");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 500);
  // The backup has its own copy of the database, so it accepts the report, and the session now
  // points at it.
  EXPECT_EQ(client_.PostWithFailover(kStatusReport, report, kPostTimeoutMs), "ok");
  EXPECT_EQ(session_.service.host, backup->HostAndPort());
}

// Start throws on a missing database without creating the file, on a database with a different
// schema, and on a port already in use.
TEST_F(ServiceProtocolTest, StartFailsClearlyWithoutADatabaseOrAPort) {
  ReferenceService missing(deployment_, dir_ / "missing.db");
  EXPECT_THROW(missing.Start(), std::runtime_error);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "missing.db"));

  tarvo::testing::WriteFile(dir_ / "other.db", "");
  { Database::Open(dir_ / "other.db", false)->Exec("CREATE TABLE t (x)"); }
  ReferenceService foreign(deployment_, dir_ / "other.db");
  EXPECT_THROW(foreign.Start(), std::runtime_error);

  ReferenceService samePort(deployment_, database_, "127.0.0.1", service_->port());
  EXPECT_THROW(samePort.Start(), std::runtime_error);

  // Stopped and started again, an instance serves once more.
  service_->Stop();
  // A stopped instance can be started again, and the session is pointed back at it.
  service_->Start();
  session_.service.host = service_->HostAndPort();
  EXPECT_FALSE(Get(kBootstrap).empty());
}

}  // namespace
}  // namespace tarvo::service::testing
