#pragma once
#include "platform/http_client.h"

namespace tarvo {

// HTTP over libcurl: a fresh handle per request; the read time-out is the longest silence
// allowed while waiting for data and the deadline the longest the answer may take after the
// connection is made; bodies over kMaxBodyBytes are abandoned as failures; posts never follow
// redirects.
class CurlHttpClient : public HttpClient {
 public:
  CurlHttpClient();
  HttpResponse Get(const std::string& url, const HttpRequestOptions& options) override;
  HttpResponse PostForm(const std::string& url, const std::vector<FormField>& fields,
                        const HttpRequestOptions& options) override;

  // "a=1&b=x%20y": names as given, values percent-encoded byte by byte.
  static std::string EncodeForm(const std::vector<FormField>& fields);
};

}  // namespace tarvo
