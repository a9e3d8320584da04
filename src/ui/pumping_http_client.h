#pragma once
// Runs each request of another HTTP client on a worker thread while the GUI thread keeps
// pumping events, so the windows repaint while a request waits. To the caller a request still
// returns only when it is done.
#include "platform/http_client.h"
#include "platform/scheduler.h"

namespace tarvo {

class PumpingHttpClient : public HttpClient {
 public:
  static constexpr int kPumpSliceMs = 20;

  PumpingHttpClient(HttpClient& inner, Scheduler& scheduler)
      : inner_(inner), scheduler_(scheduler) {}
  HttpResponse Get(const std::string& url, const HttpRequestOptions& options) override;
  HttpResponse PostForm(const std::string& url, const std::vector<FormField>& fields,
                        const HttpRequestOptions& options) override;

 private:
  template <typename Request>
  HttpResponse Pump(Request request);

  HttpClient& inner_;
  Scheduler& scheduler_;
};

}  // namespace tarvo
