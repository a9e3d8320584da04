/*
 * Wraps the HTTP client for calls to the service: GET and form POST requests whose bodies, on
 * success, are decoded from the deployment's code page, with an empty string standing for any
 * failure. PostWithFailover tries the service host in use and then the backup, and makes the
 * backup the host in use when only it answers. Url, LanguageVariant and ListQuery build the
 * addresses and queries these calls send.
 */
#include "app/service_client.h"

#include "util/codepage.h"

namespace tarvo {

// A body the code page cannot decode is treated like a failed request and yields empty text.
std::string ServiceClient::Decode(const std::string& bytes) const {
  try {
    return DecodeCodePage(bytes, deployment_.codePage);
  } catch (const std::exception&) {
    return {};
  }
}

std::string ServiceClient::HttpGet(const std::string& url) {
  HttpRequestOptions options;
  options.readTimeoutMs = kGetReadTimeoutMs;
  options.userAgent = kGetUserAgent;
  options.followRedirects = true;
  HttpResponse response = http_.Get(url, options);
  // A failed request and an undecodable body both return "", the same as an empty reply.
  return response.ok ? Decode(response.body) : std::string();
}

ServiceClient::Attempt ServiceClient::PostOnce(const std::string& url, const std::vector<FormField>& fields,
                                               int readTimeoutMs) {
  HttpRequestOptions options;
  options.readTimeoutMs = readTimeoutMs;
  options.userAgent = kPostUserAgent;
  HttpResponse response = http_.PostForm(url, fields, options);
  // The ok flag separates a failed request from an empty body, which PostWithFailover needs to
  // decide whether to try the backup.
  if (!response.ok) return {};
  return {true, Decode(response.body)};
}

std::string ServiceClient::Post(const std::string& url, const std::vector<FormField>& fields, int readTimeoutMs) {
  return PostOnce(url, fields, readTimeoutMs).text;
}

std::string ServiceClient::PostWithFailover(const std::string& path, const std::vector<FormField>& fields,
                                            int readTimeoutMs) {
  Attempt first = PostOnce(Url(session_.ServerHost, path), fields, readTimeoutMs);
  if (first.ok) return first.text;
  Attempt second = PostOnce(Url(session_.BackupServerHost, path), fields, readTimeoutMs);
  if (!second.ok) return {};
  // Later calls start at the host that answered.
  session_.ServerHost = session_.BackupServerHost;
  return second.text;
}

std::string ServiceClient::Url(const std::string& hostAndPort, const std::string& path) {
  return "http://" + hostAndPort + path;
}

std::string ServiceClient::LanguageVariant(const std::string& path, int langMode) {
  // English turns "/a/list.php" into "/a/list_en.php"; simplified or unset languages, and paths
  // without ".php", are returned unchanged.
  const char* suffix = langMode == kLangEnglish ? "_en" : langMode == kLangTraditional ? "_tw" : nullptr;
  if (!suffix) return path;
  std::size_t dot = path.rfind(".php");
  if (dot == std::string::npos) return path;
  return path.substr(0, dot) + suffix + path.substr(dot);
}

std::string ServiceClient::ListQuery(const std::string& userName) const {
  // Names of letters and digits go out as they are; anything that could end or change the query
  // ("&", "#", blanks, non-ASCII) is percent-encoded, which the service decodes like any query.
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string user;
  for (unsigned char c : userName) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                 c == '_' || c == '.' || c == '~';
    if (plain) {
      user.push_back(static_cast<char>(c));
    } else {
      user += '%';
      // A blank (0x20) becomes "%20": high nibble 2, low nibble 0.
      user += kHex[c >> 4];
      user += kHex[c & 15];
    }
  }
  return "?viewstr=" + session_.ViewStr + "&&viewuser=" + user;
}

}  // namespace tarvo
