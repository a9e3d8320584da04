// Load on the reference service: many concurrent clients on loopback against the status
// report and the login, each beside a static page served by the same server as the reference.
// Prints requests per second and the 99th-percentile latency, and both as ratios to the page.
//
//   bench_service_load [--clients N] [--seconds S] [--deploy FILE]
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/curl_http_client.h"
#include "protocol/deployment.h"
#include "protocol/endpoints.h"
#include "reference_service.h"
#include "secret_hash.h"
#include "service_database.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace tarvo;

constexpr int kDefaultClients = 32;
constexpr int kDefaultSeconds = 3;
// Set below as the demo account's connection limit for the duration of the run.
constexpr int kLinkLimit = 100000;

// requests counts every attempt that finished before the deadline, failed ones included, because a
// latency is recorded for each one.
struct Result {
  long requests = 0;
  long failures = 0;
  double perSecond = 0;
  double p99Ms = 0;
};

struct Scenario {
  const char* name;
  const char* path;
  bool post;
  // The body of client `index`'s requests.
  std::function<std::string(int index)> body;
};

// Each client thread builds its HTTP client and request body first, then spins until go is set.
// deadline is written before go, so a thread that sees go also sees the deadline. Each thread
// appends only to its own latency vector, so no lock is needed. A missing response or any status
// other than 200 counts as a failure, but its latency still enters the percentile.
Result Drive(int port, const Scenario& scenario, int clients, int seconds) {
  std::vector<std::vector<double>> latencies(clients);
  std::atomic<long> failures{0};
  std::atomic<bool> go{false};
  Clock::time_point deadline;
  std::vector<std::thread> threads;
  for (int i = 0; i < clients; ++i) {
    threads.emplace_back([&, i] {
      // A new connection per request, as the client makes them.
      httplib::Client client("127.0.0.1", port);
      client.set_read_timeout(10);
      std::string body = scenario.body ? scenario.body(i) : std::string();
      while (!go) std::this_thread::yield();
      while (Clock::now() < deadline) {
        Clock::time_point start = Clock::now();
        httplib::Result res =
            scenario.post ? client.Post(scenario.path, body, "application/x-www-form-urlencoded")
                          : client.Get(scenario.path);
        if (!res || res->status != 200) ++failures;
        latencies[i].push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      }
    });
  }
  Clock::time_point start = Clock::now();
  deadline = start + std::chrono::seconds(seconds);
  go = true;
  for (std::thread& t : threads) t.join();
  double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

  std::vector<double> all;
  for (const auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  Result result;
  result.requests = static_cast<long>(all.size());
  result.failures = failures;
  // Divides by the time measured after all threads have joined. That time includes the last
  // requests that ran past the deadline.
  result.perSecond = all.size() / elapsed;
  // Picks the element at size × 99 / 100 of the sorted latencies: 1000 samples give index 990, and
  // 50 samples give index 49.
  result.p99Ms = all.empty() ? 0 : all[std::min(all.size() - 1, all.size() * 99 / 100)];
  return result;
}

// Walks up from the current directory, then up from the executable's own directory, and returns
// the first config/deploy.example.ini it finds. The loop stops at the root, where a path is its
// own parent. If nothing is found, it falls back to the relative path.
std::filesystem::path FindExampleDeployment() {
  std::filesystem::path here = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  for (std::filesystem::path dir : {std::filesystem::current_path(), here}) {
    for (; !dir.empty(); dir = dir.parent_path()) {
      if (std::filesystem::exists(dir / "config/deploy.example.ini"))
        return dir / "config/deploy.example.ini";
      if (dir == dir.parent_path()) break;
    }
  }
  return "config/deploy.example.ini";
}

// Both ratios divide by the reference run, so the reference row itself prints 1.000 and 1.00.
void PrintRow(const char* name, const Result& r, const Result& reference) {
  std::printf("%-22s %9ld %8ld %10.1f %9.2f %12.3f %10.2f\n", name, r.requests, r.failures,
              r.perSecond, r.p99Ms, r.perSecond / reference.perSecond, r.p99Ms / reference.p99Ms);
}

}  // namespace

int main(int argc, char** argv) {
  int clients = kDefaultClients, seconds = kDefaultSeconds;
  std::filesystem::path deployFile;
  // Options are read as name/value pairs. Unknown names are skipped, and a last option with no
  // value is ignored. A non-numeric count reads as 0 and is raised to 1.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string option = argv[i];
    if (option == "--clients")
      clients = std::max(1, std::atoi(argv[i + 1]));
    else if (option == "--seconds")
      seconds = std::max(1, std::atoi(argv[i + 1]));
    else if (option == "--deploy")
      deployFile = argv[i + 1];
  }
  if (deployFile.empty()) deployFile = FindExampleDeployment();
  Deployment deployment = LoadDeployment(deployFile);

  char folder[] = "/tmp/tarvo-bench-XXXXXX";
  // mkdtemp rewrites the Xs in folder in place, so the later paths and the final removal use the
  // real directory.
  if (!mkdtemp(folder)) return 1;
  std::filesystem::path database = std::filesystem::path(folder) / "bench.db";
  service::CreateDemoDatabase(database, deployment);
  service::ServiceDatabase(database).accounts().SetConnectionLimit(service::kDemoUser, kLinkLimit);

  service::ReferenceService server(deployment, database);
  server.Start();

  // The login body is encoded once and shared by every client. The status report builds a body per
  // client index, so each client sends its own uniqueid.
  std::string login = CurlHttpClient::EncodeForm(
      {{"UserID", service::kDemoUser}, {"Upassword", service::kDemoPassword}});
  auto report = [](int index) {
    return CurlHttpClient::EncodeForm({{"serverip", "198.51.100.14"},
                                       {"userpeerip", "192.0.2.50"},
                                       {"clientip", "10.8.0.6"},
                                       {"uniqueid", "bench" + std::to_string(index)},
                                       {"username", service::kDemoUser},
                                       {"xmitdata", "123456"},
                                       {"recvdata", "654321"},
                                       {"onlinetime", "3600000"}});
  };
  // The static page is fetched with GET and no body, which gives the baseline the other runs are
  // compared with.
  Scenario page{"static page", endpoints::kNewsPage, false, nullptr};
  Scenario status{"status report", endpoints::kStatusReport, true, report};
  Scenario loginScenario{"login", endpoints::kLogin, true, [&login](int) { return login; }};

  std::printf(
      "reference service load: %d concurrent clients, %d s per run, a new connection per request\n",
      clients, seconds);
  std::printf("%-22s %9s %8s %10s %9s %12s %10s\n", "run", "requests", "failed", "req/s", "p99 ms",
              "req/s ratio", "p99 ratio");
  // Each endpoint is measured right after its own reference run, so both see the same machine.
  for (const Scenario* scenario : {&status, &loginScenario}) {
    Result reference = Drive(server.port(), page, clients, seconds);
    Result measured = Drive(server.port(), *scenario, clients, seconds);
    PrintRow(page.name, reference, reference);
    PrintRow(scenario->name, measured, reference);
  }
  std::printf(
      "ratios are against the static page run just before; the login hashes the password with "
      "PBKDF2 "
      "(%d iterations) on every request\n",
      service::kSecretHashIterations);
  // The server is stopped before the temporary folder, which holds its database, is removed.
  server.Stop();
  std::filesystem::remove_all(folder);
  return 0;
}
