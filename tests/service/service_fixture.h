#pragma once
// A reference service on a loopback port with a fresh copy of the demo database, and the
// client's own HTTP pieces (CurlHttpClient, ServiceClient) to talk to it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "account_keys.h"
#include "platform/linux/curl_http_client.h"
#include "protocol/deployment.h"
#include "reference_service.h"
#include "service_client/service_client.h"
#include "service_database.h"
#include "service_time.h"
#include "session/session.h"
#include "support/temp_dir.h"

namespace tarvo::service::testing {

using tarvo::testing::TempDir;

inline constexpr int kPostTimeoutMs = 4000;

// The example deployment both ends read.
inline const Deployment& ExampleDeployment() {
  static const Deployment deployment =
      LoadDeployment(tarvo::testing::SourcePath("config/deploy.example.ini"));
  return deployment;
}

// A demo database made once per test program (hashing makes it slow) and copied for each test.
inline std::filesystem::path DemoDatabaseTemplate() {
  static TempDir folder;
  static const std::filesystem::path file = [] {
    std::filesystem::path path = folder / "demo-template.db";
    CreateDemoDatabase(path, ExampleDeployment());
    return path;
  }();
  return file;
}

// A service on `database` and a client of it, for tests that build their own database.
class ServiceUnderTest {
 public:
  explicit ServiceUnderTest(const std::filesystem::path& database)
      : service_(ExampleDeployment(), database), client_(http_, session_, ExampleDeployment()) {
    service_.Start();
    session_.service.host = service_.HostAndPort();
  }
  std::string Post(const std::string& path, const std::vector<FormField>& fields) {
    return client_.Post(ServiceClient::Url(session_.service.host, path), fields, kPostTimeoutMs);
  }
  std::string Get(const std::string& pathAndQuery) {
    return client_.HttpGet(ServiceClient::Url(session_.service.host, pathAndQuery));
  }
  std::string ListQuery(const std::string& user, const std::string& password) {
    session_.account.viewKey = DeriveAccountKeys(user, password, ExampleDeployment()).viewStr;
    return client_.ListQuery(user);
  }
  std::string CheckCode(const std::string& user, const std::string& password) const {
    return DeriveAccountKeys(user, password, ExampleDeployment()).checkCode;
  }

 private:
  ReferenceService service_;
  CurlHttpClient http_;
  Session session_;
  ServiceClient client_;
};

class ServiceTest : public ::testing::Test {
 protected:
  ServiceTest() : deployment_(ExampleDeployment()), client_(http_, session_, deployment_) {
    database_ = dir_ / "service.db";
    std::filesystem::copy_file(DemoDatabaseTemplate(), database_);
  }

  void SetUp() override {
    service_ = StartInstance(database_);
    session_.service.host = service_->HostAndPort();
    session_.service.backupHost = service_->HostAndPort();
  }

  // Another instance on a free port serving `database`, on the same movable clock.
  std::unique_ptr<ReferenceService> StartInstance(const std::filesystem::path& database) {
    auto service = std::make_unique<ReferenceService>(deployment_, database);
    service->SetClock([this] {
      return std::chrono::system_clock::now() + std::chrono::seconds(clockOffset_.load());
    });
    service->Start();
    return service;
  }

  void AdvanceClock(std::chrono::seconds by) { clockOffset_ += by.count(); }
  int64_t Now() const {
    return UnixSeconds(std::chrono::system_clock::now()) + clockOffset_.load();
  }

  // Direct access to the stored data, beside the running service.
  ServiceDatabase& Data() {
    if (!data_) data_ = std::make_unique<ServiceDatabase>(database_);
    return *data_;
  }

  std::string Url(const std::string& pathAndQuery) const {
    return ServiceClient::Url(session_.service.host, pathAndQuery);
  }
  // A post the way the client makes it (agent, encoding, code page); empty on failure.
  std::string Post(const std::string& path, const std::vector<FormField>& fields) {
    return client_.Post(Url(path), fields, kPostTimeoutMs);
  }
  std::string Get(const std::string& pathAndQuery) { return client_.HttpGet(Url(pathAndQuery)); }

  // The list query keys of a user logged in with `password`.
  std::string ListQuery(const std::string& user, const std::string& password) {
    session_.account.viewKey = DeriveAccountKeys(user, password, deployment_).viewStr;
    return client_.ListQuery(user);
  }
  std::string CheckCode(const std::string& user, const std::string& password) const {
    return DeriveAccountKeys(user, password, deployment_).checkCode;
  }

  TempDir dir_;
  std::filesystem::path database_;
  const Deployment& deployment_;
  CurlHttpClient http_;
  Session session_;
  ServiceClient client_;
  std::atomic<int64_t> clockOffset_{0};
  std::unique_ptr<ReferenceService> service_;
  std::unique_ptr<ServiceDatabase> data_;
};

}  // namespace tarvo::service::testing
