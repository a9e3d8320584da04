#pragma once
// Plain HTTP, as the account and line service speaks it. Bodies are raw bytes; the service
// conventions (code pages, language variants, failover) live in app/service_client.h.
#include <string>
#include <vector>

namespace tarvo {

struct HttpRequestOptions {
  // The longest silence allowed while waiting for data.
  int readTimeoutMs = 30000;
  int connectTimeoutMs = 10000;
  // The longest the whole answer may take once the connection is up, however steadily bytes
  // arrive; 0 means kDeadlineReadTimeouts read time-outs (see DeadlineMs()).
  int deadlineMs = 0;
  std::string userAgent;
  // Gets only: a form post never follows a redirect (its answer counts as a failure).
  bool followRedirects = true;

  // A reply to a service request is a keyword, a date or a list of a few thousand lines: three
  // read time-outs leave room for a slow link while a server that trickles bytes to stay under
  // the read time-out cannot hold a request (and the window waiting on it) for long.
  static constexpr int kDeadlineReadTimeouts = 3;
  int DeadlineMs() const {
    return deadlineMs > 0 ? deadlineMs : kDeadlineReadTimeouts * readTimeoutMs;
  }
};

struct FormField {
  std::string name;   // without the "="; ASCII
  std::string value;  // bytes in the form's encoding, percent-encoded by the client
};

struct HttpResponse {
  bool ok = false;   // a success status arrived with the whole body
  long status = 0;   // HTTP status, 0 when none arrived
  std::string body;  // empty unless ok
};

class HttpClient {
 public:
  static constexpr std::size_t kMaxBodyBytes = 16u << 20;  // larger bodies count as failures

  virtual ~HttpClient() = default;
  virtual HttpResponse Get(const std::string& url, const HttpRequestOptions& options) = 0;
  // application/x-www-form-urlencoded, fields in order. Never follows a redirect: a 3xx answer
  // is a failed request, so the credentials in the form reach only the host the caller named
  // and the caller's failover moves on.
  virtual HttpResponse PostForm(const std::string& url, const std::vector<FormField>& fields,
                                const HttpRequestOptions& options) = 0;
};

}  // namespace tarvo
