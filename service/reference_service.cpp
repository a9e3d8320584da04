/*
 * Runs the account-and-line HTTP service on cpp-httplib in a background thread. Start builds the
 * pieces in a fixed order: it opens the ServiceDatabase, wraps it in ServiceEndpoints with the
 * clock, creates the server, sets its socket options, thread pool and error handling, and
 * registers every route. It then binds, widens the listen backlog and runs listen_after_bind on
 * its own thread. Each route turns the request into FormFields, calls one ServiceEndpoints method
 * and sends the returned text encoded in the deployment's code page. Stop stops the server and
 * joins the thread, and the destructor calls Stop.
 */
#include "reference_service.h"

#include <httplib.h>

#include <sys/socket.h>

#include <atomic>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "app/service_client.h"
#include "app/session.h"
#include "protocol/endpoints.h"
#include "service_database.h"
#include "service_endpoints.h"
#include "util/codepage.h"
#include "web_pages.h"

namespace tarvo::service {

namespace {

// A body over 64 KiB is refused by httplib with 413, which the error handler turns into the
// endpoint's failure text.
constexpr std::size_t kMaxRequestBodyBytes = 64 * 1024;
constexpr std::size_t kWorkerThreads = 16;
constexpr int kStatusTooLarge = 413;
constexpr int kStatusBadRequest = 400;
constexpr int kStatusServerError = 500;
// The captured name is letters followed by ".htm", so it can hold neither a slash nor "..".
constexpr const char* kStaticPagePattern = R"(/tarvoclient199/([A-Za-z]+\.htm))";

// The language of each variant of an endpoint, and its path.
constexpr int kLanguages[] = {kLangSimplified, kLangEnglish, kLangTraditional};

// Routes are regular expressions, so each '.' is escaped. For example "/a/b.asp" becomes
// "/a/b\.asp", which no longer matches "/a/bxasp". Any other regex character in the path passes
// through as it is.
std::string ExactPattern(const std::string& path) {
  std::string pattern;
  for (char c : path) {
    if (c == '.') pattern += '\\';
    pattern.push_back(c);
  }
  return pattern;
}

// Returns nullopt for a missing path, a directory or a file that cannot be opened. The error_code
// overload keeps is_regular_file from throwing.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// cpp-httplib listens with a backlog of 5, which drops connections when many clients connect
// at once (each request of the client is a connection of its own): the listening socket is
// given the system's largest backlog once it is bound.
class ListeningServer : public httplib::Server {
 public:
  // bind_to_port has already put svr_sock_ in the listening state. Calling listen on it again only
  // raises the backlog, so this must come after binding.
  void WidenBacklog() { ::listen(svr_sock_, SOMAXCONN); }
};

}  // namespace

// The fields up to log are set before Start. The fields from db onward are built by each Start.
struct ReferenceService::Impl {
  Deployment deployment;
  std::filesystem::path database;
  std::string address;
  int requestedPort = 0;
  Clock clock = [] { return std::chrono::system_clock::now(); };
  std::filesystem::path pagesFolder;
  std::function<void(const std::string&)> log;

  // Start creates these in this order. endpoints holds a reference into *db, and members are
  // destroyed in reverse order, so server and endpoints go before the database they use.
  std::unique_ptr<ServiceDatabase> db;
  std::unique_ptr<ServiceEndpoints> endpoints;
  std::unique_ptr<ListeningServer> server;
  // Joinable exactly while a started listen loop has not been joined. Start and Stop both test
  // this.
  std::thread thread;
  int boundPort = 0;
  // Reply sent in place of an HTTP error for a request to a known endpoint that cannot be read
  // (a body over the limit, a malformed request): the endpoint's own failure text.
  std::map<std::string, std::string> failureReplies;

  void Send(httplib::Response& res, const std::string& text,
            const char* type = "text/plain") const {
    // Converts the text to the deployment's code page and labels the content type with the same
    // charset, so the bytes and the header agree.
    res.set_content(EncodeCodePage(text, deployment.codePage),
                    std::string(type) + "; charset=" + deployment.codePage);
  }

  using FormHandler =
      std::function<std::string(const FormFields&, int langMode, const httplib::Request&)>;

  // A form post; with `variants` also its "_en" and "_tw" forms.
  void AddPost(const char* path, bool variants, const char* failure, FormHandler handler) {
    // With variants false, only the simplified-language path is registered. With variants true,
    // three paths share the handler, each with its own lang.
    for (int lang : kLanguages) {
      if (!variants && lang != kLangSimplified) continue;
      std::string variantPath = endpoints::LanguageVariant(path, lang);
      // The error handler looks this up by path to answer an unreadable request with the
      // endpoint's own failure text.
      failureReplies[variantPath] = failure;
      server->Post(
          ExactPattern(variantPath),
          [this, lang, failure, handler](const httplib::Request& req, httplib::Response& res) {
            // A body that fails to parse gets the failure text with status 200, not an HTTP error.
            std::optional<FormFields> form = FormFields::Parse(req.body, deployment.formCodePage);
            Send(res, form ? handler(*form, lang, req) : failure);
          });
    }
  }

  // A get whose query carries the fields (the list requests).
  void AddGet(const char* path, bool variants, const char* failure, FormHandler handler) {
    for (int lang : kLanguages) {
      if (!variants && lang != kLangSimplified) continue;
      std::string variantPath = endpoints::LanguageVariant(path, lang);
      failureReplies[variantPath] = failure;
      server->Get(
          ExactPattern(variantPath),
          [this, lang, failure, handler](const httplib::Request& req, httplib::Response& res) {
            // Parses the raw request target with the deployment's form code page, rather than
            // httplib's already decoded params.
            std::optional<FormFields> query =
                FormFields::ParseQuery(req.target, deployment.formCodePage);
            Send(res, query ? handler(*query, lang, req) : failure);
          });
    }
  }

  void AddEndpoints() {
    using namespace endpoints;
    ServiceEndpoints& e = *this->endpoints;
    server->Get(ExactPattern(kBootstrap),
                [this, &e](const httplib::Request& req, httplib::Response& res) {
                  // Passes the addresses the request came from and to, so that empty host and
                  // bypass settings fall back to them.
                  Send(res, e.Bootstrap({req.remote_addr, req.local_addr, req.local_port}));
                });
    AddPost(kLogin, true, reply::kError,
            [&e](const FormFields& f, int lang, auto&) { return e.Login(f, lang); });
    AddPost(kExpiryCheck, true, reply::kError,
            [&e](const FormFields& f, int lang, auto&) { return e.ExpiryCheck(f, lang); });
    // The list routes fail with an empty body, the same reply LineList and RouteList give for a
    // wrong view key.
    AddGet(kLineList, true, "",
           [&e](const FormFields& q, int lang, auto&) { return e.LineList(q, lang); });
    // The refresh path is answered by the same LineList call as the first list.
    AddGet(kLineListRefresh, true, "",
           [&e](const FormFields& q, int lang, auto&) { return e.LineList(q, lang); });
    AddGet(kRouteList, true, "",
           [&e](const FormFields& q, int lang, auto&) { return e.RouteList(q, lang); });
    AddPost(kCredentialQuery, false, reply::kError,
            [&e](const FormFields& f, int, auto&) { return e.CredentialQuery(f); });
    AddPost(kStatusReport, false, reply::kError,
            [&e](const FormFields& f, int, const httplib::Request& req) {
              return e.StatusReport(f, req.remote_addr);
            });
    AddPost(kRegister, false, reply::kError,
            [&e](const FormFields& f, int, auto&) { return e.Register(f); });
    AddPost(kTopUp, false, reply::kError,
            [&e](const FormFields& f, int, auto&) { return e.TopUp(f); });
    AddPost(kPassword, false, reply::kError,
            [&e](const FormFields& f, int, auto&) { return e.ChangePassword(f); });
    server->Get(ExactPattern(kHotGames),
                [this, &e](const httplib::Request&, httplib::Response& res) {
                  Send(res, e.GamePage(true), "text/html");
                });
    server->Get(ExactPattern(kGameList),
                [this, &e](const httplib::Request&, httplib::Response& res) {
                  Send(res, e.GamePage(false), "text/html");
                });
    server->Get(kStaticPagePattern, [this](const httplib::Request& req, httplib::Response& res) {
      // matches[1] is the page name captured by kStaticPagePattern.
      SendStaticPage(req.matches[1], res);
    });
  }

  void SendStaticPage(const std::string& name, httplib::Response& res) const {
    // A name with no built-in page is 404 even if the folder holds such a file, so the folder is
    // read only for built-in names. A folder file is sent as it stands, without Send's code-page
    // conversion.
    std::optional<std::string> builtIn = BuiltInStaticPage(name, deployment.codePage);
    if (!builtIn) {
      res.status = 404;
      return;
    }
    // Only the fixed page names reach the folder, so a request cannot name another file.
    if (!pagesFolder.empty()) {
      if (std::optional<std::string> own = ReadWholeFile(pagesFolder / name)) {
        res.set_content(*own, "text/html; charset=" + deployment.codePage);
        return;
      }
    }
    Send(res, *builtIn, "text/html");
  }

  void ConfigureServer() {
    // Address reuse only (no SO_REUSEPORT): a second service on a taken port fails to start
    // instead of sharing it.
    server->set_socket_options([](socket_t socket) {
      int yes = 1;
      setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // httplib calls this factory when it starts listening, and the server owns the pool it
    // returns.
    server->new_task_queue = [] { return new httplib::ThreadPool(kWorkerThreads); };
    server->set_payload_max_length(kMaxRequestBodyBytes);
    server->set_error_handler([this](const httplib::Request& req, httplib::Response& res) {
      // Only 413 and 400 are rewritten. A 404 for an unknown path and every other status keep
      // httplib's reply.
      if (res.status != kStatusTooLarge && res.status != kStatusBadRequest) return;
      auto failure = failureReplies.find(req.path);
      if (failure == failureReplies.end()) return;
      // Status 200 with the failure text, so the client reads the refusal as the endpoint's own
      // reply.
      res.status = 200;
      Send(res, failure->second);
    });
    server->set_exception_handler(
        [this](const httplib::Request& req, httplib::Response& res, std::exception_ptr error) {
          // A fault of the service itself (the database, the disk): an HTTP error, so that the
          // client tries its backup host.
          res.status = kStatusServerError;
          // Clears any partial reply the handler wrote before it threw.
          res.body.clear();
          if (!log) return;
          try {
            std::rethrow_exception(error);
          } catch (const std::exception& e) {
            log("error on " + req.path + ": " + e.what());
          } catch (...) {
            log("error on " + req.path);
          }
        });
    // The logger is installed only when a log is set. Its line carries req.path, which holds no
    // query string.
    if (log) {
      server->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        log(req.remote_addr + " " + req.method + " " + req.path + " " + std::to_string(res.status));
      });
    }
  }
};

// Only stores the arguments. Nothing is opened or bound until Start.
ReferenceService::ReferenceService(const Deployment& deployment, std::filesystem::path database,
                                   std::string address, int port)
    : impl_(std::make_unique<Impl>()) {
  impl_->deployment = deployment;
  impl_->database = std::move(database);
  impl_->address = std::move(address);
  impl_->requestedPort = port;
}

ReferenceService::~ReferenceService() {
  Stop();
}

void ReferenceService::SetClock(std::function<std::chrono::system_clock::time_point()> clock) {
  impl_->clock = std::move(clock);
}

void ReferenceService::SetPagesFolder(std::filesystem::path folder) {
  impl_->pagesFolder = std::move(folder);
}

void ReferenceService::SetRequestLog(std::function<void(const std::string&)> log) {
  impl_->log = std::move(log);
}

void ReferenceService::Start() {
  Impl& s = *impl_;
  if (s.thread.joinable()) throw std::runtime_error("the service is running already");
  s.db = std::make_unique<ServiceDatabase>(s.database);
  // The lambda captures Impl by reference, so each call goes through Impl's clock as it is at that
  // moment.
  s.endpoints = std::make_unique<ServiceEndpoints>(s.deployment, *s.db, [&s] { return s.clock(); });
  s.server = std::make_unique<ListeningServer>();
  // AddEndpoints fills this map again for the new server.
  s.failureReplies.clear();
  s.ConfigureServer();
  s.AddEndpoints();

  int port = s.requestedPort;
  // bind_to_any_port returns the port it chose, or a negative value on failure. That value becomes
  // port, which boundPort then records.
  bool bound = port == 0 ? (port = s.server->bind_to_any_port(s.address)) > 0
                         : s.server->bind_to_port(s.address, port);
  if (!bound)
    throw std::runtime_error("cannot listen on " + s.address + ":" +
                             std::to_string(s.requestedPort));
  s.boundPort = port;
  s.server->WidenBacklog();

  // finished is shared with the thread, which may outlive this frame. It lets the wait loop tell a
  // listen loop that already returned from one that has not begun running.
  auto finished = std::make_shared<std::atomic<bool>>(false);
  ListeningServer* server = s.server.get();
  s.thread = std::thread([server, finished] {
    server->listen_after_bind();
    *finished = true;
  });
  // Polls every millisecond until the server reports running or its loop has ended.
  while (!server->is_running() && !*finished)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The loop ended without ever running. The thread is joined before throwing, so Stop and the
  // destructor find no joinable thread.
  if (!server->is_running()) {
    s.thread.join();
    throw std::runtime_error("the service stopped as it started on " + HostAndPort());
  }
}

void ReferenceService::Stop() {
  Impl& s = *impl_;
  // Returns at once when the service was never started or has already stopped.
  if (!s.thread.joinable()) return;
  s.server->stop();
  s.thread.join();
}

int ReferenceService::port() const {
  // 0 until Start has bound a port.
  return impl_->boundPort;
}

std::string ReferenceService::HostAndPort() const {
  return impl_->address + ":" + std::to_string(impl_->boundPort);
}

}  // namespace tarvo::service
