#include "platform/linux/curl_http_client.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <mutex>

namespace tarvo {

namespace {

struct Transfer {
  std::string body;
  bool tooLarge = false;
  int readTimeoutMs = 0;
  std::chrono::steady_clock::time_point lastData = std::chrono::steady_clock::now();
  curl_off_t lastTotal = -1;
};

size_t OnData(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  size_t bytes = size * count;
  if (transfer->body.size() + bytes > HttpClient::kMaxBodyBytes) {
    transfer->tooLarge = true;
    return 0;  // abort the transfer
  }
  transfer->body.append(data, bytes);
  return bytes;
}

int OnProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
  auto* transfer = static_cast<Transfer*>(user);
  auto now = std::chrono::steady_clock::now();
  curl_off_t total = downloaded + uploaded;
  if (total != transfer->lastTotal) {
    transfer->lastTotal = total;
    transfer->lastData = now;
    return 0;
  }
  auto silent = std::chrono::duration_cast<std::chrono::milliseconds>(now - transfer->lastData).count();
  return (transfer->readTimeoutMs > 0 && silent > transfer->readTimeoutMs) ? 1 : 0;
}

struct EasyDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

HttpResponse Perform(const std::string& url, const std::string* postBody, const HttpRequestOptions& options) {
  HttpResponse response;
  std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
  if (!curl) return response;
  CURL* c = curl.get();
  Transfer transfer;
  transfer.readTimeoutMs = options.readTimeoutMs;
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, options.userAgent.c_str());
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, options.followRedirects ? 1L : 0L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeoutMs));
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(HttpClient::kMaxBodyBytes));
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
    char* escaped = curl_easy_escape(nullptr, field.value.data(), static_cast<int>(field.value.size()));
    body += field.name + "=" + (escaped ? escaped : "");
    curl_free(escaped);
  }
  return body;
}

}  // namespace tarvo
