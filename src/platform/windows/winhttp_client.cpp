/*
 * Sends one HTTP GET or form POST through WinHTTP per call. Get and PostForm both go to Perform,
 * and PostForm first percent-encodes its fields with EncodeForm. Perform splits the URL, opens a
 * new session, connection and request, sends, checks the status, then reads the body in chunks,
 * bounded by a per-read wait and an overall deadline. Any failure returns the response as it
 * stands: ok stays false, and status is set only once a status code was read.
 */
#include "platform/windows/winhttp_client.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "util/windows/wide_text.h"

namespace tarvo {

namespace {

using Clock = std::chrono::steady_clock;

// Lets unique_ptr close WinHTTP handles. Locals are destroyed in reverse order, so the request
// closes before the connection, and the connection before the session.
struct HandleCloser {
  void operator()(HINTERNET handle) const { WinHttpCloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

constexpr DWORD kMaxRedirects = 10;

HttpResponse Perform(const std::string& url, const std::string* postBody,
                     const HttpRequestOptions& options) {
  HttpResponse response;
  const std::wstring wideUrl = WideOfUtf8(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof(parts);
  // A length of -1 makes WinHttpCrackUrl point into wideUrl instead of copying. The host and
  // target strings below are copied out of those pointers while wideUrl is still alive.
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(wideUrl.c_str(), 0, 0, &parts)) return response;
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)
    return response;
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring target(parts.lpszUrlPath, parts.dwUrlPathLength);
  target.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (target.empty()) target = L"/";

  Handle session(WinHttpOpen(WideOfUtf8(options.userAgent).c_str(),
                             WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                             WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) return response;
  // Read once. It is measured from the moment the request has been sent, not from the start of the
  // call.
  const int deadlineMs = options.DeadlineMs();
  // Name resolution and the connection share the connect time-out; each wait for data is held
  // to the read time-out (and below to what is left of the deadline).
  WinHttpSetTimeouts(session.get(), options.connectTimeoutMs, options.connectTimeoutMs,
                     options.readTimeoutMs, options.readTimeoutMs);
  Handle connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
  if (!connection) return response;
  const DWORD secure = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
  Handle request(WinHttpOpenRequest(connection.get(), postBody ? L"POST" : L"GET", target.c_str(),
                                    nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                    secure));
  if (!request) return response;
  // A post is never sent on: a redirect answer leaves it failed (a status outside 2xx).
  DWORD policy = options.followRedirects && !postBody
                     ? WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP
                     : WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  WinHttpSetOption(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof(policy));
  // Takes effect only for gets that follow redirects; the NEVER policy makes it irrelevant for
  // posts.
  DWORD redirects = kMaxRedirects;
  WinHttpSetOption(request.get(), WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, &redirects,
                   sizeof(redirects));

  const wchar_t* headers = WINHTTP_NO_ADDITIONAL_HEADERS;
  DWORD headersLength = 0;
  void* body = WINHTTP_NO_REQUEST_DATA;
  DWORD bodyLength = 0;
  if (postBody) {
    headers = L"Content-Type: application/x-www-form-urlencoded\r\n";
    // -1 tells WinHTTP that the header text ends at its terminating null.
    headersLength = static_cast<DWORD>(-1);
    body = const_cast<char*>(postBody->data());
    bodyLength = static_cast<DWORD>(postBody->size());
  }
  // The body length is passed as both the optional data length and the total length, so the whole
  // form goes out in this one call.
  if (!WinHttpSendRequest(request.get(), headers, headersLength, body, bodyLength, bodyLength, 0))
    return response;
  // The deadline clock starts here, so connecting and sending are limited only by the time-outs,
  // not by the deadline.
  const Clock::time_point sent = Clock::now();
  if (!WinHttpReceiveResponse(request.get(), nullptr)) return response;

  DWORD status = 0;
  DWORD statusSize = sizeof(status);
  if (!WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize,
                           WINHTTP_NO_HEADER_INDEX))
    return response;
  response.status = static_cast<long>(status);
  // A status outside 2xx returns with status filled in but ok false and no body.
  if (status < 200 || status >= 300) return response;

  std::string received;
  char buffer[16384];
  for (;;) {
    const auto elapsedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count();
    if (elapsedMs >= deadlineMs) return response;
    // Each wait is the smaller of the read time-out and what is left of the deadline. With a 30000
    // ms read time-out, a 45000 ms deadline and 40000 ms elapsed, the wait is 5000 ms.
    DWORD wait = static_cast<DWORD>(
        std::min<long long>(options.readTimeoutMs, static_cast<long long>(deadlineMs) - elapsedMs));
    // Set before every read, so the last read cannot run past the deadline.
    WinHttpSetOption(request.get(), WINHTTP_OPTION_RECEIVE_TIMEOUT, &wait, sizeof(wait));
    DWORD read = 0;
    if (!WinHttpReadData(request.get(), buffer, sizeof(buffer), &read)) return response;
    // Zero bytes read marks the end of the body.
    if (read == 0) break;
    // Checked before appending, so an oversized body is abandoned whole rather than cut short.
    if (received.size() + read > HttpClient::kMaxBodyBytes) return response;
    received.append(buffer, read);
  }
  response.ok = true;
  response.body = std::move(received);
  return response;
}

}  // namespace

HttpResponse WinHttpClient::Get(const std::string& url, const HttpRequestOptions& options) {
  return Perform(url, nullptr, options);
}

HttpResponse WinHttpClient::PostForm(const std::string& url, const std::vector<FormField>& fields,
                                     const HttpRequestOptions& options) {
  const std::string body = EncodeForm(fields);
  return Perform(url, &body, options);
}

// Names are copied without encoding. Each value byte outside A-Z, a-z, 0-9 and -._~ becomes %XX.
// For example, the UTF-8 bytes C3 A9 give "%C3%A9": 0xC3 >> 4 is 12, which picks 'C', and 0xC3 &
// 0xF is 3, which picks '3'.
std::string WinHttpClient::EncodeForm(const std::vector<FormField>& fields) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string body;
  for (const FormField& field : fields) {
    // "&" goes only between fields, so an empty list gives an empty body.
    if (!body.empty()) body += '&';
    body += field.name + "=";
    for (const char c : field.value) {
      const auto byte = static_cast<unsigned char>(c);
      const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                         (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' ||
                         byte == '_' || byte == '~';
      if (plain) {
        body += c;
      } else {
        body += '%';
        body += kHex[byte >> 4];
        body += kHex[byte & 0xF];
      }
    }
  }
  return body;
}

}  // namespace tarvo
