#pragma once
// Plain HTTP, as the account and line service speaks it. Bodies are raw bytes; the service
// conventions (code page, language variants, failover) live in app/service_client.h.
#include <string>
#include <vector>

namespace tarvo {

struct HttpRequestOptions {
  int readTimeoutMs = 30000;
  int connectTimeoutMs = 10000;
  std::string userAgent;
  bool followRedirects = true;
};

struct FormField {
  std::string name;   // without the "="
  std::string value;  // UTF-8, percent-encoded by the client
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
  // application/x-www-form-urlencoded, fields in order.
  virtual HttpResponse PostForm(const std::string& url, const std::vector<FormField>& fields,
                                const HttpRequestOptions& options) = 0;
};

}  // namespace tarvo
