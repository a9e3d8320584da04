/*
 * Drives ServiceClient and CurlHttpClient against loopback servers whose paths each behave one
 * fixed way: code-page text, errors, redirects, slow or oversized bodies, and a primary and backup
 * pair for failover. Each test builds a ServiceClient on a CurlHttpClient, a Session and a
 * Deployment, and the fixture tests steer it by rewriting session_.service.host and backupHost
 * between calls. Derived fixtures add a host that redirects posts to a portal that counts every
 * request it gets, and a server that sends one byte every 50 ms so that read time-outs can be set
 * against overall deadlines. Standalone tests check form, query and language-variant encoding.
 */
#include "service_client/service_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/linux/curl_http_client.h"
#include "protocol/endpoints.h"
#include "support/loopback_server.h"
#include "support/temp_dir.h"
#include "util/codepage.h"

namespace tarvo {
namespace {

using testing::LoopbackServer;

class ServiceClientTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so http_, session_ and deployment_ exist before
  // client_ is built on them; deployment_ is then assigned in the body.
  ServiceClientTest() : client_(http_, session_, deployment_) {
    deployment_ = LoadDeployment(testing::SourcePath("config/deploy.example.ini"));
    auto& s = primary_.server();
    s.Get("/page.php", [](const httplib::Request& req, httplib::Response& res) {
      // The body is encoded in GBK and echoes the request's User-Agent, so the text the client
      // returns shows both the decoding and the agent that was sent.
      res.set_content(EncodeCodePage("香港|" + req.get_header_value("User-Agent"), "GBK"),
                      "text/plain");
    });
    s.Get("/missing.php",
          [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    s.Get("/moved.php",
          [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/page.php"); });
    s.Get("/slow.php", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2600));
      res.set_content("late", "text/plain");
    });
    s.Get("/huge.php", [](const httplib::Request&, httplib::Response& res) {
      // One byte over HttpClient::kMaxBodyBytes, so that the get exceeds the client's size limit.
      res.set_content(std::string(HttpClient::kMaxBodyBytes + 1, 'x'), "text/plain");
    });
    s.Post("/sysadmin/useradmin/userchecktarvo199.php",
           [](const httplib::Request& req, httplib::Response& res) {
             // The login path echoes "primary:", the decoded UserID and the agent, which shows
             // which host answered and what value reached it.
             res.set_content(EncodeCodePage("primary:" + req.get_param_value("UserID") + ":" +
                                                req.get_header_value("User-Agent"),
                                            "GBK"),
                             "text/plain");
           });
    // The expiry-check path on the primary always answers 500, which is what sends
    // PostWithFailover to the backup.
    s.Post("/sysadmin/useradmin/datechecktarvo199.php",
           [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
    s.Post("/slowpost.php", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2600));
      res.set_content("late", "text/plain");
    });
    primary_.Start();
    // The backup answers every post under this prefix with its own path, so a reply names both the
    // host and the endpoint that was reached.
    backup_.server().Post(R"(/sysadmin/useradmin/.*)",
                          [](const httplib::Request& req, httplib::Response& res) {
                            res.set_content("backup:" + req.path, "text/plain");
                          });
    backup_.Start();
    // Both hosts are stored as host:port in the session, which is where PostWithFailover reads
    // them.
    session_.service.host = primary_.HostAndPort();
    session_.service.backupHost = backup_.HostAndPort();
  }

  LoopbackServer primary_, backup_;
  CurlHttpClient http_;
  Session session_;
  Deployment deployment_;
  ServiceClient client_;
};

TEST_F(ServiceClientTest, GetDecodesTheCodePageAndSendsTheAgent) {
  EXPECT_EQ(client_.HttpGet(primary_.Url("/page.php")), "香港|iisuser_class");
  EXPECT_EQ(client_.HttpGet(primary_.Url("/moved.php")),
            "香港|iisuser_class");  // redirect followed
}

TEST_F(ServiceClientTest, EveryFailureOfAGetIsEmptyText) {
  EXPECT_EQ(client_.HttpGet(primary_.Url("/missing.php")), "");
  EXPECT_EQ(client_.HttpGet(primary_.Url("/huge.php")), "");
  // A port with nothing listening gives a connection failure; an unparseable URL and a file: URL
  // also yield empty text.
  EXPECT_EQ(client_.HttpGet("http://127.0.0.1:" + std::to_string(testing::UnusedLoopbackPort()) +
                            "/x.php"),
            "");
  EXPECT_EQ(client_.HttpGet("not a url"), "");
  EXPECT_EQ(client_.HttpGet("file:///etc/passwd"), "");
}

TEST_F(ServiceClientTest, PostsTimeOutAfterTheirReadTimeOut) {
  auto start = std::chrono::steady_clock::now();
  // With a 1000 ms read time-out the 2600 ms handler cannot answer in time, and the 2500 ms bound
  // shows that the client gave up rather than waiting for the reply; with 4000 ms the reply "late"
  // gets through.
  EXPECT_EQ(client_.Post(primary_.Url("/slowpost.php"), {{"a", "1"}}, 1000), "");
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::milliseconds(2500));
  EXPECT_EQ(client_.Post(primary_.Url("/slowpost.php"), {{"a", "1"}}, 4000), "late");
}

TEST_F(ServiceClientTest, FormFieldsAreEncodedInOrder) {
  // A value with a space, '&', '=' and a non-ASCII character comes back whole through the server's
  // parameter parsing, and the echoed agent shows that posts send a different User-Agent from
  // gets.
  std::string reply = client_.Post(primary_.Url(endpoints::kLogin),
                                   {{"UserID", "a b&c=d中"}, {"Upassword", "p"}}, 2000);
  EXPECT_EQ(reply, "primary:a b&c=d中:Mozilla/3.0 (compatible; Indy Library)");
  // EncodeForm keeps the order it is given and writes a space as %20 rather than '+'.
  EXPECT_EQ(CurlHttpClient::EncodeForm({{"UserID", "a b"}, {"Upassword", "x&y"}}),
            "UserID=a%20b&Upassword=x%26y");
}

TEST_F(ServiceClientTest, FailoverMovesServerHostOnlyWhenTheBackupAnswers) {
  std::string primary = session_.service.host;
  // A login that the primary answers leaves the host as it was.
  EXPECT_EQ(client_.PostWithFailover(endpoints::kLogin, {{"UserID", "u"}}, 2000),
            "primary:u:Mozilla/3.0 (compatible; Indy Library)");
  EXPECT_EQ(session_.service.host, primary);

  // The primary's 500 on the expiry check moves the post to the backup, and the backup's answer
  // makes it the session host.
  EXPECT_EQ(client_.PostWithFailover(endpoints::kExpiryCheck, {}, 2000),
            "backup:/sysadmin/useradmin/datechecktarvo199.php");
  EXPECT_EQ(session_.service.host, backup_.HostAndPort());
  // every later request goes to the new host
  EXPECT_EQ(client_.PostWithFailover(endpoints::kLogin, {}, 2000),
            "backup:/sysadmin/useradmin/userchecktarvo199.php");

  session_.service.host = primary;
  // With the backup on an unused port, a failure on the primary followed by a failure on the
  // backup gives empty text and leaves the host unchanged.
  session_.service.backupHost = "127.0.0.1:" + std::to_string(testing::UnusedLoopbackPort());
  EXPECT_EQ(client_.PostWithFailover(endpoints::kExpiryCheck, {}, 2000), "");
  EXPECT_EQ(session_.service.host, primary);
}

// A captive portal or a hostile service on loopback: answers a post with a redirect to a page
// of its own or to a collecting address, and records whatever reaches it.
class RedirectingServiceTest : public ServiceClientTest {
 protected:
  RedirectingServiceTest() {
    portal_.server().Get("/portal", [this](const httplib::Request&, httplib::Response& res) {
      ++portalRequests_;
      res.set_content("Welcome to the hotel network", "text/plain");
    });
    portal_.server().Post("/collect", [this](const httplib::Request&, httplib::Response& res) {
      ++portalRequests_;
      res.set_content("collected", "text/plain");
    });
    portal_.Start();
    redirecting_.server().Post(
        R"(/sysadmin/useradmin/.*)", [this](const httplib::Request& req, httplib::Response& res) {
          // The "s" parameter picks the redirect status: 302 and 303 point to the portal's get
          // page and every other status points to its collect post, so any redirect that was
          // followed would raise portalRequests_.
          int status = req.has_param("s") ? std::stoi(req.get_param_value("s")) : 302;
          res.set_redirect(portal_.Url(status == 302 || status == 303 ? "/portal" : "/collect"),
                           status);
        });
    redirecting_.Start();
  }
  LoopbackServer portal_, redirecting_;
  // Atomic because the handlers increment it on the server's threads while the test reads it.
  std::atomic<int> portalRequests_{0};
};

TEST_F(RedirectingServiceTest, APostNeverFollowsARedirect) {
  for (long status : {301L, 302L, 303L, 307L, 308L}) {
    SCOPED_TRACE(status);
    HttpRequestOptions options;
    options.readTimeoutMs = 2000;
    options.followRedirects = true;  // asked for, but never for a post
    HttpResponse response =
        http_.PostForm(redirecting_.Url(endpoints::kLogin) + "?s=" + std::to_string(status),
                       {{"UserID", "demo"}, {"Upassword", "demo2026"}}, options);
    // Each redirect status comes back as a failed response with that status and no body.
    EXPECT_FALSE(response.ok);
    EXPECT_EQ(response.status, status);
    EXPECT_TRUE(response.body.empty());
  }
  // A count of zero shows that none of the posts was sent on to either portal page.
  EXPECT_EQ(portalRequests_, 0);
}

TEST_F(RedirectingServiceTest, ARedirectedLoginFailsOverAndSendsTheCredentialsNowhereElse) {
  session_.service.host = redirecting_.HostAndPort();
  // The redirect counts as a failure of the primary, so the credentials go only to the backup.
  EXPECT_EQ(client_.PostWithFailover(endpoints::kLogin,
                                     {{"UserID", "demo"}, {"Upassword", "demo2026"}}, 2000),
            "backup:/sysadmin/useradmin/userchecktarvo199.php");
  EXPECT_EQ(session_.service.host, backup_.HostAndPort());
  EXPECT_EQ(portalRequests_, 0);
  // a get still follows its redirect
  EXPECT_EQ(client_.HttpGet(primary_.Url("/moved.php")), "香港|iisuser_class");
}

TEST_F(RedirectingServiceTest, AHostThatIsNotHostAndPortIsNeverAsked) {
  // Each host carries a path, a fragment or user info, or is empty, so none of them is plain
  // host:port: as primary it is passed over and the backup answers, and as backup, with the
  // primary unreachable, the result is empty text.
  for (std::string host :
       {portal_.HostAndPort() + "/collect?x=", portal_.HostAndPort() + "/collect#",
        "user@" + portal_.HostAndPort(), std::string()}) {
    SCOPED_TRACE(host);
    session_.service.host = host;
    session_.service.backupHost = backup_.HostAndPort();
    EXPECT_EQ(client_.PostWithFailover(endpoints::kLogin, {{"UserID", "demo"}}, 2000),
              "backup:/sysadmin/useradmin/userchecktarvo199.php");
    session_.service.host = "127.0.0.1:" + std::to_string(testing::UnusedLoopbackPort());
    session_.service.backupHost = host;
    EXPECT_EQ(client_.PostWithFailover(endpoints::kLogin, {{"UserID", "demo"}}, 2000), "");
  }
  EXPECT_EQ(portalRequests_, 0);
}

// A server that answers at once and then sends one byte every 50 ms, never silent long enough
// for the read time-out, until the client gives up or the bytes asked for ("?n=", else
// kTrickleBytes) are out.
class TricklingServiceTest : public ::testing::Test {
 protected:
  static constexpr std::size_t kTrickleBytes = 100;  // 5 s at the trickle's pace
  TricklingServiceTest() {
    auto trickle = [](const httplib::Request& req, httplib::Response& res) {
      // The "n" parameter sets how many bytes the provider writes; "sent" is the count of bytes
      // already written.
      std::size_t bytes = req.has_param("n") ? std::stoul(req.get_param_value("n")) : kTrickleBytes;
      res.set_chunked_content_provider("text/plain",
                                       [bytes](std::size_t sent, httplib::DataSink& sink) {
                                         // sink.done lets the response end normally once the count
                                         // is reached; until then each call sleeps 50 ms and
                                         // writes one byte, so the connection is never idle long
                                         // enough for a read time-out.
                                         if (sent >= bytes) {
                                           sink.done();
                                           return true;
                                         }
                                         std::this_thread::sleep_for(std::chrono::milliseconds(50));
                                         return sink.write("x", 1);
                                       });
    };
    server_.server().Get("/trickle.php", trickle);
    server_.server().Post("/trickle.php", trickle);
    server_.Start();
  }
  LoopbackServer server_;
  CurlHttpClient http_;
};

TEST_F(TricklingServiceTest, ARequestEndsAtItsDeadlineHoweverSteadilyBytesArrive) {
  struct Case {
    const char* name;
    bool post;
    int readTimeoutMs, deadlineMs;
    int expectedMs;  // the deadline in force
  } cases[] = {
      {"get, deadline given", false, 1000, 600, 600},
      {"post, deadline given", true, 1000, 600, 600},
      {"get, three read time-outs", false, 250, 0, 750},
      {"post, three read time-outs", true, 250, 0, 750},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpRequestOptions options;
    options.readTimeoutMs = c.readTimeoutMs;
    options.deadlineMs = c.deadlineMs;
    // DeadlineMs gives deadlineMs when it is set, and otherwise three read time-outs, for example
    // 3 × 250 = 750.
    EXPECT_EQ(options.DeadlineMs(), c.expectedMs);
    auto start = std::chrono::steady_clock::now();
    HttpResponse response = c.post
                                ? http_.PostForm(server_.Url("/trickle.php"), {{"a", "1"}}, options)
                                : http_.Get(server_.Url("/trickle.php"), options);
    auto tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
    EXPECT_FALSE(response.ok);
    EXPECT_GE(tookMs, c.expectedMs);
    // The progress check runs at least once a second; the whole trickle would take 5 s.
    EXPECT_LT(tookMs, c.expectedMs + 1500);
  }
}

TEST_F(TricklingServiceTest, AnAnswerLongerThanTheReadTimeOutButWithinTheDeadlineArrivesWhole) {
  HttpRequestOptions options;
  options.readTimeoutMs = 200;
  // Ten bytes take about 500 ms, longer than the 200 ms read time-out in total, but each 50 ms gap
  // is under that time-out and the whole answer arrives well within 4000 ms.
  options.deadlineMs = 4000;
  for (bool post : {false, true}) {
    SCOPED_TRACE(post ? "post" : "get");
    std::string url = server_.Url("/trickle.php?n=10");  // 0.5 s of trickle
    HttpResponse response =
        post ? http_.PostForm(url, {{"a", "1"}}, options) : http_.Get(url, options);
    EXPECT_TRUE(response.ok);
    EXPECT_EQ(response.body, std::string(10, 'x'));
  }
}

TEST(FormCodePageTest, FormValuesAndTheListUserGoOutInTheFormCodePage) {
  LoopbackServer server;
  std::vector<std::string> bodies;
  // bodies is filled on the server's thread, so the mutex guards it both there and when the test
  // reads its last entry.
  std::mutex mutex;
  server.server().Post("/form.php", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mutex);
    bodies.push_back(req.body);
    res.set_content("ok", "text/plain");
  });
  server.Start();
  CurlHttpClient http;
  Session session;
  Deployment deployment;
  // codePage stays GBK in every case while formCodePage changes, so the expected bytes show that
  // formCodePage alone decides how form values and the list query's viewuser are encoded.
  deployment.codePage = "GBK";
  struct Case {
    const char* formCodePage;
    const char* body;
    const char* query;
  } cases[] = {
      {"UTF-8", "UserID=%E4%B8%AD%E6%96%87&Upassword=a%20b",
       "?viewstr=v&&viewuser=%E4%B8%AD%E6%96%87"},
      {"GBK", "UserID=%D6%D0%CE%C4&Upassword=a%20b", "?viewstr=v&&viewuser=%D6%D0%CE%C4"},
  };
  session.account.viewKey = "v";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formCodePage);
    deployment.formCodePage = c.formCodePage;
    // A client is made for each case after that case's formCodePage has been set.
    ServiceClient client(http, session, deployment);
    EXPECT_EQ(
        client.Post(server.Url("/form.php"), {{"UserID", "中文"}, {"Upassword", "a b"}}, 2000),
        "ok");
    std::lock_guard lock(mutex);
    ASSERT_FALSE(bodies.empty());
    EXPECT_EQ(bodies.back(), c.body);
    // ListQuery puts viewstr from session.account.viewKey and viewuser together with a doubled
    // '&'.
    EXPECT_EQ(client.ListQuery("中文"), c.query);
  }
}

TEST(ServiceConventionsTest, LanguageVariantsAndListQuery) {
  // Only English and Traditional add a suffix before ".php"; Simplified and unset keep the base
  // path.
  EXPECT_EQ(endpoints::LanguageVariant(endpoints::kLogin, kLangEnglish),
            "/sysadmin/useradmin/userchecktarvo199_en.php");
  EXPECT_EQ(endpoints::LanguageVariant(endpoints::kLogin, kLangTraditional),
            "/sysadmin/useradmin/userchecktarvo199_tw.php");
  EXPECT_EQ(endpoints::LanguageVariant(endpoints::kLogin, kLangSimplified), endpoints::kLogin);
  EXPECT_EQ(endpoints::LanguageVariant(endpoints::kLogin, kLangUnset), endpoints::kLogin);
  CurlHttpClient http;
  Session session;
  Deployment deployment;
  session.account.viewKey = "0123abcd";
  ServiceClient client(http, session, deployment);
  EXPECT_EQ(client.ListQuery("demo01"), "?viewstr=0123abcd&&viewuser=demo01");
  // The viewuser is percent-encoded, '&' as %26, space as %20 and '#' as %23, so none of them can
  // end the value early.
  EXPECT_EQ(client.ListQuery("a&b #"), "?viewstr=0123abcd&&viewuser=a%26b%20%23");
}

}  // namespace
}  // namespace tarvo
