/*
 * Serves canned replies on a loopback HTTP server. The constructor routes every GET and POST to
 * Handle, which records the request and answers from the replies map that Reply and Fail fill. The
 * map and the request log are shared between the server's threads and the test thread, so every
 * access holds mutex_. Requests returns copies, so a test can read them while the server keeps
 * recording.
 */
#include "support/canned_service.h"

#include "util/codepage.h"

namespace tarvo::testing {

namespace {

// Decodes form encoding: '+' becomes a space and "%4A" becomes one byte. A '%' without two
// characters after it is kept as it is.
std::string Unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out.push_back(' ');
    } else if (text[i] == '%' && i + 2 < text.size()) {
      out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// Splits on '&', then on the first '='. A piece without '=' is dropped, so "a=1&flag&b=2" gives
// two fields.
std::vector<std::pair<std::string, std::string>> ParseForm(const std::string& body) {
  std::vector<std::pair<std::string, std::string>> fields;
  std::size_t start = 0;
  while (start < body.size()) {
    std::size_t end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    std::string pair = body.substr(start, end - start);
    std::size_t eq = pair.find('=');
    if (eq != std::string::npos)
      fields.emplace_back(Unescape(pair.substr(0, eq)), Unescape(pair.substr(eq + 1)));
    start = end + 1;
  }
  return fields;
}

}  // namespace

std::string RecordedRequest::Field(const std::string& name) const {
  for (const auto& [key, value] : form)
    if (key == name) return value;
  return {};
}

CannedService::CannedService(std::string codePage) : codePage_(std::move(codePage)) {
  auto& s = server_.server();
  s.Get(".*",
        [this](const httplib::Request& req, httplib::Response& res) { Handle("GET", req, res); });
  s.Post(".*",
         [this](const httplib::Request& req, httplib::Response& res) { Handle("POST", req, res); });
  server_.Start();
}

void CannedService::Handle(const std::string& method, const httplib::Request& req,
                           httplib::Response& res) {
  RecordedRequest record;
  record.method = method;
  record.path = req.path;
  std::size_t question = req.target.find('?');
  if (question != std::string::npos) record.query = req.target.substr(question + 1);
  if (method == "POST") record.form = ParseForm(req.body);
  // An empty outer optional means no reply was set (404). An empty inner one means Fail was called
  // (500).
  std::optional<std::optional<std::string>> reply;
  {
    // The request is logged before the reply is chosen, so 404 and 500 answers are recorded too.
    std::lock_guard lock(mutex_);
    requests_.push_back(record);
    auto it = replies_.find(req.path);
    if (it != replies_.end()) reply = it->second;
  }
  if (!reply) {
    res.status = 404;
  } else if (!*reply) {
    res.status = 500;
  } else {
    // Only paths ending ".htm" get a charset: "/login.htm" is sent as text/html in the code page,
    // and "/status" as text/plain.
    bool page = req.path.size() > 4 && req.path.compare(req.path.size() - 4, 4, ".htm") == 0;
    res.set_content(EncodeCodePage(**reply, codePage_),
                    page ? "text/html; charset=" + codePage_ : "text/plain");
  }
}

void CannedService::Reply(const std::string& path, const std::string& body) {
  std::lock_guard lock(mutex_);
  replies_[path] = body;
}

void CannedService::Fail(const std::string& path) {
  std::lock_guard lock(mutex_);
  replies_[path] = std::nullopt;
}

std::vector<RecordedRequest> CannedService::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<RecordedRequest> CannedService::Requests(const std::string& path) const {
  std::lock_guard lock(mutex_);
  std::vector<RecordedRequest> out;
  for (const RecordedRequest& r : requests_)
    if (r.path == path) out.push_back(r);
  return out;
}

void CannedService::ClearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

}  // namespace tarvo::testing
