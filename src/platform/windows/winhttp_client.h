#pragma once
#include "platform/http_client.h"

namespace tarvo {

// HTTP over WinHTTP: a fresh session per request; the read time-out is the longest silence
// allowed while waiting for data and the deadline the longest the answer may take after the
// request is sent; bodies over kMaxBodyBytes are abandoned as failures; posts never follow
// redirects (gets follow up to ten).
class WinHttpClient : public HttpClient {
 public:
  HttpResponse Get(const std::string& url, const HttpRequestOptions& options) override;
  HttpResponse PostForm(const std::string& url, const std::vector<FormField>& fields,
                        const HttpRequestOptions& options) override;

  // "a=1&b=x%20y": names as given, values percent-encoded byte by byte (all but A-Z a-z 0-9 -._~).
  static std::string EncodeForm(const std::vector<FormField>& fields);
};

}  // namespace tarvo
