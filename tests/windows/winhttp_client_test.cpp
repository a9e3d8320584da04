// The WinHTTP client against a small HTTP server of the test on loopback (Winsock): what the
// server saw of the request, redirects, the body cap and the read time-out.
#include "platform/windows/winhttp_client.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace tarvo {
namespace {

// Answers each connection with what `answer` writes for the request it was sent.
class LoopbackHttpServer {
 public:
  using Answer = std::function<void(SOCKET client, const std::string& request)>;

  // Binds to loopback with port zero so the system picks a free port, which getsockname then
  // reports; the serving thread starts only once port_ is set.
  explicit LoopbackHttpServer(Answer answer) : answer_(std::move(answer)) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 8);
    int size = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  // Closing the listener makes the blocked accept in Serve fail, which ends the thread so join can
  // return.
  ~LoopbackHttpServer() {
    stopping_ = true;
    closesocket(listener_);
    thread_.join();
    WSACleanup();
  }

  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // Every request received, in order.
  std::string requests;

  // send may take only part of the buffer, so the loop resends the remainder; an error or closed
  // connection ends it silently.
  static void Send(SOCKET client, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      int n = send(client, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
      if (n <= 0) return;
      sent += static_cast<std::size_t>(n);
    }
  }

 private:
  void Serve() {
    while (!stopping_) {
      SOCKET client = accept(listener_, nullptr, nullptr);
      if (client == INVALID_SOCKET) return;
      std::string request;
      char buffer[4096];
      // The head, then as much body as Content-Length names.
      while (request.find("\r\n\r\n") == std::string::npos) {
        int n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
      }
      // Stays npos if the peer closed before the blank line, and then no body is read.
      std::size_t head = request.find("\r\n\r\n");
      std::size_t length = 0;
      std::size_t field = request.find("Content-Length: ");
      // The match is case-sensitive; 16 is the length of the searched text, and stoul stops at the
      // CR, so "Content-Length: 37\r\n" gives 37.
      if (field != std::string::npos) length = std::stoul(request.substr(field + 16));
      // The full request is head, four blank-line bytes and body: with the blank line at offset
      // 100 and length 37, reading goes on until 141 bytes are held.
      while (head != std::string::npos && request.size() < head + 4 + length) {
        int n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
      }
      // Recorded before answer_ replies, so the request is in requests by the time the client has
      // the reply.
      requests += request;
      answer_(client, request);
      shutdown(client, SD_BOTH);
      closesocket(client);
    }
  }

  Answer answer_;
  SOCKET listener_ = INVALID_SOCKET;
  unsigned short port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// Content-Length always matches the body; extra holds further header lines, each ending in CRLF.
// Reply("200 OK", "got") gives Content-Length: 3 and then got.
std::string Reply(const std::string& status, const std::string& body,
                  const std::string& extra = {}) {
  return "HTTP/1.1 " + status + "\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n" + extra + "\r\n" + body;
}

// The short read time-out is what the stalled case below depends on, being well under the server's
// pause.
HttpRequestOptions Quick() {
  HttpRequestOptions options;
  options.userAgent = "TarvoTest/1.0";
  options.readTimeoutMs = 1000;
  options.connectTimeoutMs = 1000;
  return options;
}

TEST(WinHttpClientTest, GetAndPostCarryTheAgentAndTheEncodedForm) {
  LoopbackHttpServer server([](SOCKET client, const std::string& request) {
    LoopbackHttpServer::Send(client,
                             Reply("200 OK", request.substr(0, 4) == "POST" ? "posted" : "got"));
  });
  WinHttpClient http;
  HttpResponse got = http.Get(server.Url("/check?u=1"), Quick());
  EXPECT_TRUE(got.ok);
  EXPECT_EQ(got.status, 200);
  EXPECT_EQ(got.body, "got");
  HttpResponse posted = http.PostForm(server.Url("/login"),
                                      {{"user", "demo"}, {"pass", "a b&c=\xE4\xB8\xAD"}}, Quick());
  EXPECT_TRUE(posted.ok);
  EXPECT_EQ(posted.body, "posted");
  EXPECT_NE(server.requests.find("GET /check?u=1 HTTP/1.1"), std::string::npos);
  EXPECT_NE(server.requests.find("User-Agent: TarvoTest/1.0"), std::string::npos);
  EXPECT_NE(server.requests.find("Content-Type: application/x-www-form-urlencoded"),
            std::string::npos);
  // The space becomes %20 rather than a plus, & and = are escaped, and each UTF-8 byte is
  // percent-encoded in upper-case hex.
  EXPECT_NE(server.requests.find("user=demo&pass=a%20b%26c%3D%E4%B8%AD"), std::string::npos);
}

TEST(WinHttpClientTest, GetsFollowRedirectsAndPostsNever) {
  LoopbackHttpServer server([](SOCKET client, const std::string& request) {
    // Spaces on both sides match the request-line path exactly, so /moved never counts.
    const bool toTarget = request.find(" /target ") != std::string::npos;
    LoopbackHttpServer::Send(client, toTarget ? Reply("200 OK", "arrived")
                                              : Reply("302 Found", "", "Location: /target\r\n"));
  });
  WinHttpClient http;
  HttpResponse got = http.Get(server.Url("/moved"), Quick());
  EXPECT_TRUE(got.ok);
  EXPECT_EQ(got.body, "arrived");
  // The POST gets the 302 itself, unfollowed, with ok false and the body dropped.
  HttpResponse posted = http.PostForm(server.Url("/moved"), {{"user", "demo"}}, Quick());
  EXPECT_FALSE(posted.ok);
  EXPECT_EQ(posted.status, 302);
  EXPECT_EQ(posted.body, "");
}

TEST(WinHttpClientTest, FailuresCarryNoBody) {
  LoopbackHttpServer server([](SOCKET client, const std::string& request) {
    if (request.find(" /large ") != std::string::npos) {
      // Over the cap, announced honestly.
      std::string body(HttpClient::kMaxBodyBytes + 1, 'x');
      LoopbackHttpServer::Send(client, Reply("200 OK", body));
    } else if (request.find(" /stalled ") != std::string::npos) {
      // Half the body, then silence well past the read time-out.
      LoopbackHttpServer::Send(
          client, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\nhalf.");
      // The server thread stays here, so the destructor's join waits out the pause.
      std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    } else {
      LoopbackHttpServer::Send(client, Reply("404 Not Found", "missing"));
    }
  });
  WinHttpClient http;
  HttpResponse missing = http.Get(server.Url("/missing"), Quick());
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body, "");
  HttpResponse large = http.Get(server.Url("/large"), Quick());
  EXPECT_FALSE(large.ok);
  EXPECT_EQ(large.body, "");
  const auto started = std::chrono::steady_clock::now();
  HttpResponse stalled = http.Get(server.Url("/stalled"), Quick());
  EXPECT_FALSE(stalled.ok);
  EXPECT_EQ(stalled.body, "");
  // The bound is below the 3000 ms pause, so passing shows the read time-out ended the request,
  // not the server closing.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2900));
}

TEST(WinHttpClientTest, NothingListeningFailsWithoutStatus) {
  WinHttpClient http;
  // With nothing listening the connection fails before any status, leaving it 0.
  HttpResponse response = http.Get("http://127.0.0.1:1/", Quick());
  EXPECT_FALSE(response.ok);
  EXPECT_EQ(response.status, 0);
  EXPECT_FALSE(http.Get("ftp://127.0.0.1/file", Quick()).ok);
}

}  // namespace
}  // namespace tarvo
