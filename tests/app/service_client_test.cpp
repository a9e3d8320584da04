/*
 * Runs ServiceClient over a real CurlHttpClient against two loopback HTTP servers: a primary with
 * one route for each case under test, and a backup that answers any post under
 * /sysadmin/useradmin/ with its own path. The tests check that GETs are decoded from GBK and carry
 * the agent, and that every failing GET gives empty text. They also check that posts honour their
 * read time-out, how form fields and list queries are encoded, and how language variants are
 * named. Failover must move ServerHost to the backup only when the backup answers.
 */
#include "app/service_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/endpoints.h"
#include "platform/linux/curl_http_client.h"
#include "support/loopback_server.h"
#include "support/temp_dir.h"
#include "util/codepage.h"

namespace tarvo {
namespace {

using testing::LoopbackServer;

class ServiceClientTest : public ::testing::Test {
 protected:
  // client_ is declared after the members it is given, so they are constructed before it;
  // session_'s hosts are filled only after both servers have started and have their ports.
  ServiceClientTest() : client_(http_, session_, deployment_) {
    deployment_ = LoadDeployment(testing::SourcePath("config/deploy.example.ini"));
    auto& s = primary_.server();
    s.Get("/page.php", [](const httplib::Request& req, httplib::Response& res) {
      // Echoing the request's User-Agent lets a test see the agent header a GET sent, and the GBK
      // body checks the decoding.
      res.set_content(EncodeCodePage("香港|" + req.get_header_value("User-Agent"), "GBK"), "text/plain");
    });
    s.Get("/missing.php", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    s.Get("/moved.php", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/page.php"); });
    s.Get("/slow.php", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2600));
      res.set_content("late", "text/plain");
    });
    s.Get("/huge.php", [](const httplib::Request&, httplib::Response& res) {
      // One byte over the client's body limit, so the GET that fetches it must come back empty.
      res.set_content(std::string(HttpClient::kMaxBodyBytes + 1, 'x'), "text/plain");
    });
    s.Post("/sysadmin/useradmin/userchecktarvo199.php", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(EncodeCodePage("primary:" + req.get_param_value("UserID") + ":" + req.get_header_value("User-Agent"), "GBK"),
                      "text/plain");
    });
    // The primary fails the expiry check with status 500, which sends PostWithFailover on to the
    // backup.
    s.Post("/sysadmin/useradmin/datechecktarvo199.php", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
    // Replies 2600 ms late: past a 1000 ms read time-out, within a 4000 ms one.
    s.Post("/slowpost.php", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2600));
      res.set_content("late", "text/plain");
    });
    primary_.Start();
    // The raw-string path is a pattern, so every useradmin post reaches this handler and the reply
    // names the path that came.
    backup_.server().Post(R"(/sysadmin/useradmin/.*)", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content("backup:" + req.path, "text/plain");
    });
    backup_.Start();
    session_.ServerHost = primary_.HostAndPort();
    session_.BackupServerHost = backup_.HostAndPort();
  }

  LoopbackServer primary_, backup_;
  CurlHttpClient http_;
  Session session_;
  Deployment deployment_;
  ServiceClient client_;
};

TEST_F(ServiceClientTest, GetDecodesTheCodePageAndSendsTheAgent) {
  EXPECT_EQ(client_.HttpGet(primary_.Url("/page.php")), "香港|iisuser_class");
  EXPECT_EQ(client_.HttpGet(primary_.Url("/moved.php")), "香港|iisuser_class");  // redirect followed
}

TEST_F(ServiceClientTest, EveryFailureOfAGetIsEmptyText) {
  EXPECT_EQ(client_.HttpGet(primary_.Url("/missing.php")), "");
  EXPECT_EQ(client_.HttpGet(primary_.Url("/huge.php")), "");
  EXPECT_EQ(client_.HttpGet("http://127.0.0.1:" + std::to_string(testing::UnusedLoopbackPort()) + "/x.php"), "");
  EXPECT_EQ(client_.HttpGet("not a url"), "");
  EXPECT_EQ(client_.HttpGet("file:///etc/passwd"), "");
}

TEST_F(ServiceClientTest, PostsTimeOutAfterTheirReadTimeOut) {
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(client_.Post(primary_.Url("/slowpost.php"), {{"a", "1"}}, 1000), "");
  auto took = std::chrono::steady_clock::now() - start;
  // Under 2500 ms shows the call gave up near its 1000 ms time-out rather than waiting out the
  // 2600 ms reply.
  EXPECT_LT(took, std::chrono::milliseconds(2500));
  EXPECT_EQ(client_.Post(primary_.Url("/slowpost.php"), {{"a", "1"}}, 4000), "late");
}

TEST_F(ServiceClientTest, FormFieldsAreEncodedInOrder) {
  std::string reply = client_.Post(primary_.Url(endpoints::kLogin), {{"UserID", "a b&c=d中"}, {"Upassword", "p"}}, 2000);
  EXPECT_EQ(reply, "primary:a b&c=d中:Mozilla/3.0 (compatible; Indy Library)");
  // Spaces become %20 and & becomes %26, and the fields keep the order given.
  EXPECT_EQ(CurlHttpClient::EncodeForm({{"UserID", "a b"}, {"Upassword", "x&y"}}), "UserID=a%20b&Upassword=x%26y");
}

TEST_F(ServiceClientTest, FailoverMovesServerHostOnlyWhenTheBackupAnswers) {
  std::string primary = session_.ServerHost;
  EXPECT_EQ(client_.PostWithFailover(endpoints::kLogin, {{"UserID", "u"}}, 2000), "primary:u:Mozilla/3.0 (compatible; Indy Library)");
  EXPECT_EQ(session_.ServerHost, primary);

  EXPECT_EQ(client_.PostWithFailover(endpoints::kExpiryCheck, {}, 2000), "backup:/sysadmin/useradmin/datechecktarvo199.php");
  EXPECT_EQ(session_.ServerHost, backup_.HostAndPort());
  // every later request goes to the new host
  EXPECT_EQ(client_.PostWithFailover(endpoints::kLogin, {}, 2000), "backup:/sysadmin/useradmin/userchecktarvo199.php");

  session_.ServerHost = primary;
  // A port nothing listens on makes the backup fail as well; the post returns empty and ServerHost
  // stays on the primary.
  session_.BackupServerHost = "127.0.0.1:" + std::to_string(testing::UnusedLoopbackPort());
  EXPECT_EQ(client_.PostWithFailover(endpoints::kExpiryCheck, {}, 2000), "");
  EXPECT_EQ(session_.ServerHost, primary);
}

TEST(ServiceConventionsTest, LanguageVariantsAndListQuery) {
  // English adds _en and Traditional _tw before .php; Simplified and unset keep the plain path.
  EXPECT_EQ(ServiceClient::LanguageVariant(endpoints::kLogin, kLangEnglish), "/sysadmin/useradmin/userchecktarvo199_en.php");
  EXPECT_EQ(ServiceClient::LanguageVariant(endpoints::kLogin, kLangTraditional), "/sysadmin/useradmin/userchecktarvo199_tw.php");
  EXPECT_EQ(ServiceClient::LanguageVariant(endpoints::kLogin, kLangSimplified), endpoints::kLogin);
  EXPECT_EQ(ServiceClient::LanguageVariant(endpoints::kLogin, kLangUnset), endpoints::kLogin);
  CurlHttpClient http;
  Session session;
  Deployment deployment;
  session.ViewStr = "0123abcd";
  ServiceClient client(http, session, deployment);
  EXPECT_EQ(client.ListQuery("demo01"), "?viewstr=0123abcd&&viewuser=demo01");
  // The user name is percent-encoded: & as %26, space as %20, # as %23.
  EXPECT_EQ(client.ListQuery("a&b #"), "?viewstr=0123abcd&&viewuser=a%26b%20%23");
}

}  // namespace
}  // namespace tarvo
