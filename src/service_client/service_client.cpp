/*
 * Implements the service conventions on top of HttpClient. A post encodes its field values to the
 * form code page, sends them, and decodes the reply from the reply code page. Every failure ends
 * as empty text. Attempt keeps success apart from the text, so failover can tell a successful
 * empty reply from a failed request.
 */
#include "service_client/service_client.h"

#include "util/codepage.h"

namespace tarvo {

// A reply that cannot be decoded gives empty text, just as a failed request does.
std::string ServiceClient::Decode(const std::string& bytes) const {
  try {
    return DecodeCodePage(bytes, deployment_.codePage);
  } catch (const std::exception&) {
    return {};
  }
}

// Only the values are converted; names pass unchanged. A conversion exception propagates to
// PostOnce.
std::vector<FormField> ServiceClient::EncodeForm(const std::vector<FormField>& fields) const {
  std::vector<FormField> encoded;
  encoded.reserve(fields.size());
  for (const FormField& field : fields)
    encoded.push_back({field.name, EncodeCodePage(field.value, deployment_.formCodePage)});
  return encoded;
}

std::string ServiceClient::HttpGet(const std::string& url) {
  HttpRequestOptions options;
  options.readTimeoutMs = kGetReadTimeoutMs;
  options.userAgent = kGetUserAgent;
  options.followRedirects = true;
  HttpResponse response = http_.Get(url, options);
  return response.ok ? Decode(response.body) : std::string();
}

ServiceClient::Attempt ServiceClient::PostOnce(const std::string& url,
                                               const std::vector<FormField>& fields,
                                               int readTimeoutMs) {
  HttpRequestOptions options;
  options.readTimeoutMs = readTimeoutMs;
  options.userAgent = kPostUserAgent;
  options.followRedirects = false;
  std::vector<FormField> encoded;
  // If the fields cannot be converted, the attempt fails before any request is sent.
  try {
    encoded = EncodeForm(fields);
  } catch (const std::exception&) {
    return {};
  }
  HttpResponse response = http_.PostForm(url, encoded, options);
  if (!response.ok) return {};
  return {true, Decode(response.body)};
}

std::string ServiceClient::Post(const std::string& url, const std::vector<FormField>& fields,
                                int readTimeoutMs) {
  return PostOnce(url, fields, readTimeoutMs).text;
}

std::string ServiceClient::PostWithFailover(const std::string& path,
                                            const std::vector<FormField>& fields,
                                            int readTimeoutMs) {
  auto attempt = [&](const std::string& host) {
    // A host that fails IsServiceHost gives a failed Attempt without any request.
    return IsServiceHost(host) ? PostOnce(Url(host, path), fields, readTimeoutMs) : Attempt{};
  };
  Attempt first = attempt(session_.service.host);
  // A successful empty reply still counts as success here, so the backup is tried only when the
  // request itself failed.
  if (first.ok) return first.text;
  Attempt second = attempt(session_.service.backupHost);
  if (!second.ok) return {};
  // The backup becomes the service host only after it answers, so later ServerUrl calls go to it.
  session_.service.host = session_.service.backupHost;
  return second.text;
}

std::string ServiceClient::Url(const std::string& hostAndPort, const std::string& path) {
  return "http://" + hostAndPort + path;
}

std::string ServiceClient::ListQuery(const std::string& userName) const {
  // Names of letters and digits go out as they are; anything that could end or change the query
  // ("&", "#", blanks, non-ASCII) is percent-encoded, which the service decodes like any query.
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string user;
  std::string bytes;
  try {
    // If the name cannot be converted, its raw bytes are sent instead.
    bytes = EncodeCodePage(userName, deployment_.formCodePage);
  } catch (const std::exception&) {
    bytes = userName;
  }
  // Any byte not in the plain set becomes %XX; for example, "a b" becomes "a%20b".
  for (unsigned char c : bytes) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      user.push_back(static_cast<char>(c));
    } else {
      user += '%';
      user += kHex[c >> 4];
      user += kHex[c & 15];
    }
  }
  return "?viewstr=" + session_.account.viewKey + "&&viewuser=" + user;
}

}  // namespace tarvo
