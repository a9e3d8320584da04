#pragma once
// The conventions of the account and line service: gets with a 30 s read time-out and the
// "iisuser_class" agent (redirects followed), form posts with a fresh client and the caller's
// read time-out (redirects never followed), each request bounded by the HTTP layer's deadline,
// replies decoded from the deployment's code page and form values encoded in its form code
// page, language variants of an endpoint, and failover from ServerHost to BackupServerHost.
// Every failure gives empty text.
#include <string>
#include <vector>

#include "platform/http_client.h"
#include "protocol/deployment.h"
#include "protocol/endpoints.h"
#include "session/session.h"

namespace tarvo {

class ServiceClient {
 public:
  static constexpr int kGetReadTimeoutMs = 30000;
  static constexpr const char* kGetUserAgent = "iisuser_class";
  static constexpr const char* kPostUserAgent = "Mozilla/3.0 (compatible; Indy Library)";

  ServiceClient(HttpClient& http, Session& session, const Deployment& deployment)
      : http_(http), session_(session), deployment_(deployment) {}

  // Body of a GET of `url`, decoded; empty on any failure.
  std::string HttpGet(const std::string& url);
  // Body of a form post to `url`, decoded; empty on any failure.
  std::string Post(const std::string& url, const std::vector<FormField>& fields, int readTimeoutMs);
  // The post to "http://" + ServerHost + path; when it fails, once more to BackupServerHost,
  // which becomes ServerHost when that attempt succeeds. A host that is not host[:port] is
  // never asked: its attempt fails without a request.
  std::string PostWithFailover(const std::string& path, const std::vector<FormField>& fields,
                               int readTimeoutMs);

  // "http://" + host + path.
  static std::string Url(const std::string& hostAndPort, const std::string& path);
  std::string ServerUrl(const std::string& path) const { return Url(session_.service.host, path); }
  // The endpoint's variant for the interface language (endpoints::LanguageVariant).
  std::string LanguageVariant(const std::string& path) const {
    return endpoints::LanguageVariant(path, session_.language);
  }
  // "?viewstr=" + ViewStr + "&&viewuser=" + user name in the form code page; plain names are
  // sent as they are.
  std::string ListQuery(const std::string& userName) const;

  const Deployment& deployment() const { return deployment_; }
  Session& session() { return session_; }

 private:
  struct Attempt {
    bool ok = false;
    std::string text;
  };
  Attempt PostOnce(const std::string& url, const std::vector<FormField>& fields, int readTimeoutMs);
  std::string Decode(const std::string& bytes) const;
  std::vector<FormField> EncodeForm(const std::vector<FormField>& fields) const;

  HttpClient& http_;
  Session& session_;
  const Deployment& deployment_;
};

}  // namespace tarvo
