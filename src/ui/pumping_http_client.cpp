/*
 * Runs each blocking request of inner_ on its own thread and keeps the scheduler pumping in slices
 * of kPumpSliceMs until the response arrives, so the UI keeps working while the caller waits.
 */
#include "ui/pumping_http_client.h"

#include <chrono>
#include <future>

namespace tarvo {

template <typename Request>
HttpResponse PumpingHttpClient::Pump(Request request) {
  // launch::async forces a new thread; a deferred task would never become ready under wait_for(0).
  std::future<HttpResponse> result = std::async(std::launch::async, std::move(request));
  while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
    scheduler_.WaitPumping(kPumpSliceMs);
  // get() rethrows any exception the request threw, on the calling thread.
  return result.get();
}

HttpResponse PumpingHttpClient::Get(const std::string& url, const HttpRequestOptions& options) {
  return Pump([this, url, options] { return inner_.Get(url, options); });
}

HttpResponse PumpingHttpClient::PostForm(const std::string& url,
                                         const std::vector<FormField>& fields,
                                         const HttpRequestOptions& options) {
  return Pump([this, url, fields, options] { return inner_.PostForm(url, fields, options); });
}

}  // namespace tarvo
