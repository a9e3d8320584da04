/*
 * Carries out GET and form POST requests with libcurl's easy interface, one handle per call.
 * Perform sets up the handle and points two callbacks at a Transfer on its stack. OnData collects
 * the body up to the size limit, and OnProgress enforces the silence and deadline limits. The
 * response is ok only when the transfer completed with a 2xx status and the body fit; otherwise
 * only the status is kept.
 */
#include "platform/linux/curl_http_client.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <mutex>

namespace tarvo {

namespace {

using Clock = std::chrono::steady_clock;

// The state that one request's callbacks share. It lives on Perform's stack for the length of
// curl_easy_perform.
struct Transfer {
  CURL* curl = nullptr;
  std::string body;
  bool tooLarge = false;
  int readTimeoutMs = 0;
  int deadlineMs = 0;
  Clock::time_point started = Clock::now();
  Clock::time_point lastData = started;
  // Starts at -1 so that the first progress call counts as new data and sets lastData.
  curl_off_t lastTotal = -1;
};

long long MillisecondsSince(Clock::time_point then, Clock::time_point now) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(now - then).count();
}

size_t OnData(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  size_t bytes = size * count;
  // The check is cumulative. With a 100-byte limit and 90 bytes already held, a 20-byte chunk is
  // refused and the transfer ends.
  if (transfer->body.size() + bytes > HttpClient::kMaxBodyBytes) {
    transfer->tooLarge = true;
    return 0;  // abort the transfer
  }
  transfer->body.append(data, bytes);
  return bytes;
}

// Ends the transfer (non-zero) after a silence longer than the read time-out, or once the answer
// has taken longer than the deadline since the connection was made.
int OnProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
  auto* transfer = static_cast<Transfer*>(user);
  auto now = Clock::now();
  curl_off_t connectedAfterUs = 0;
  // Stays 0 until the connection is made; the value is in microseconds counted from the start of
  // the transfer.
  curl_easy_getinfo(transfer->curl, CURLINFO_CONNECT_TIME_T, &connectedAfterUs);
  if (connectedAfterUs > 0 && transfer->deadlineMs > 0) {
    auto connected = transfer->started + std::chrono::microseconds(connectedAfterUs);
    if (MillisecondsSince(connected, now) > transfer->deadlineMs) return 1;
  }
  curl_off_t total = downloaded + uploaded;
  // Any change in either byte count resets the silence clock.
  if (total != transfer->lastTotal) {
    transfer->lastTotal = total;
    transfer->lastData = now;
    return 0;
  }
  return (transfer->readTimeoutMs > 0 &&
          MillisecondsSince(transfer->lastData, now) > transfer->readTimeoutMs)
             ? 1
             : 0;
}

struct EasyDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

HttpResponse Perform(const std::string& url, const std::string* postBody,
                     const HttpRequestOptions& options) {
  HttpResponse response;
  std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
  // When no handle can be made, the default response is returned, which is not ok.
  if (!curl) return response;
  CURL* c = curl.get();
  Transfer transfer;
  transfer.curl = c;
  transfer.readTimeoutMs = options.readTimeoutMs;
  transfer.deadlineMs = options.DeadlineMs();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  // Only http and https are allowed, both for the first URL and for every redirect.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // Keeps libcurl from using signals, such as SIGALRM for name-lookup time-outs; those signals are
  // process-wide.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, options.userAgent.c_str());
  // A post is never sent on: a redirect answer leaves it failed (a status outside 2xx).
  bool follow = options.followRedirects && !postBody;
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeoutMs));
  // The progress check above holds the answer to its deadline; this bounds the whole request
  // (connections of a redirect chain included) to the connect time-out plus that deadline.
  curl_easy_setopt(
      c, CURLOPT_TIMEOUT_MS,
      static_cast<long>(options.connectTimeoutMs) + static_cast<long>(transfer.deadlineMs));
  // libcurl refuses at once when an announced size exceeds the limit; OnData still guards bodies
  // whose size is not announced.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE,
                   static_cast<curl_off_t>(HttpClient::kMaxBodyBytes));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnData);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
  if (postBody) {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, postBody->c_str());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody->size()));
  }
  CURLcode result = curl_easy_perform(c);
  long status = 0;
  // Read even after a failure, so a refused redirect or an error answer still reports its status.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  response.status = status;
  if (result == CURLE_OK && !transfer.tooLarge && status >= 200 && status < 300) {
    response.ok = true;
    response.body = std::move(transfer.body);
  }
  return response;
}

}  // namespace

CurlHttpClient::CurlHttpClient() {
  static std::once_flag once;
  // curl_global_init is not thread-safe, so it runs once per process however many clients are
  // made.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpResponse CurlHttpClient::Get(const std::string& url, const HttpRequestOptions& options) {
  return Perform(url, nullptr, options);
}

HttpResponse CurlHttpClient::PostForm(const std::string& url, const std::vector<FormField>& fields,
                                      const HttpRequestOptions& options) {
  std::string body = EncodeForm(fields);
  return Perform(url, &body, options);
}

std::string CurlHttpClient::EncodeForm(const std::vector<FormField>& fields) {
  std::string body;
  for (const FormField& field : fields) {
    if (!body.empty()) body += '&';
    // Only values are escaped; names are copied as given.
    char* escaped =
        curl_easy_escape(nullptr, field.value.data(), static_cast<int>(field.value.size()));
    // When escaping fails (a null result), the field is still added, with an empty value.
    body += field.name + "=" + (escaped ? escaped : "");
    curl_free(escaped);
  }
  return body;
}

}  // namespace tarvo
