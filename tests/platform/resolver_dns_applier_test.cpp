#include "platform/linux/resolver_dns_applier.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "support/temp_dir.h"

namespace tarvo {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Stand-in tools that log their arguments and input, and exit with `status`.
class ResolverDnsApplierTest : public ::testing::Test {
 protected:
  std::string Tool(const std::string& name, const std::string& body = "exit 0") {
    std::filesystem::path path = dir / name;
    WriteFile(path, "#!/bin/sh\necho \"" + name + " $*\" >> '" + (dir / "log").string() +
                        "'\ncat >> '" + (dir / "log").string() + "'\n" + body + "\n");
    ::chmod(path.c_str(), 0755);
    return path.string();
  }
  std::string Log() { return ReadFile(dir / "log"); }
  ResolverTools Tools(bool resolved_running) {
    ResolverTools tools;
    tools.resolvectl = Tool("resolvectl");
    tools.resolvconf = Tool("resolvconf");
    tools.resolved_runtime_dir = (dir / (resolved_running ? "." : "not-running")).string();
    return tools;
  }

  TempDir dir;
};

TEST_F(ResolverDnsApplierTest, SystemdResolvedGetsTheServersOfTheInterface) {
  ResolverDnsApplier applier(Tools(true));
  EXPECT_EQ(applier.Apply("ppp0", {"223.5.5.5", "223.6.6.6"}), DnsApplyResult::Applied);
  EXPECT_EQ(applier.Apply("ppp0", {}), DnsApplyResult::Applied);
  EXPECT_EQ(Log(), "resolvectl dns ppp0 223.5.5.5 223.6.6.6\nresolvectl revert ppp0\n");
}

TEST_F(ResolverDnsApplierTest, ResolvconfIsUsedWhenResolvedDoesNotRun) {
  ResolverDnsApplier applier(Tools(false));
  EXPECT_EQ(applier.Apply("eth0", {"8.8.8.8", "8.8.4.4"}), DnsApplyResult::Applied);
  EXPECT_EQ(applier.Apply("eth0", {}), DnsApplyResult::Applied);
  EXPECT_EQ(Log(),
            "resolvconf -a eth0.tarvo\nnameserver 8.8.8.8\nnameserver 8.8.4.4\n"
            "resolvconf -d eth0.tarvo\n");
}

TEST_F(ResolverDnsApplierTest, NothingIsDoneWithoutAResolverManager) {
  ResolverTools tools;
  tools.resolvectl = (dir / "missing-resolvectl").string();
  tools.resolvconf = (dir / "missing-resolvconf").string();
  tools.resolved_runtime_dir = dir.path().string();
  ResolverDnsApplier applier(tools);
  EXPECT_EQ(applier.Apply("eth0", {"8.8.8.8"}), DnsApplyResult::NoResolverManager);
}

TEST_F(ResolverDnsApplierTest, UnsafeNamesAndAddressesNeverReachATool) {
  ResolverDnsApplier applier(Tools(true));
  struct Case {
    std::string interface_name;
    std::vector<std::string> servers;
  } cases[] = {
      {"ppp0;reboot", {"8.8.8.8"}},
      {"-h", {"8.8.8.8"}},
      {"", {"8.8.8.8"}},
      {"averyveryverylongname", {"8.8.8.8"}},
      {"a b", {}},
      {"ppp0", {"8.8.8.8 --x"}},
      {"ppp0", {"$(reboot)"}},
      {"ppp0", {"1.2.3.256"}},
      {"ppp0", {"1.2.3"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(applier.Apply(c.interface_name, c.servers), DnsApplyResult::Refused)
        << c.interface_name;
  EXPECT_EQ(Log(), "");
}

TEST_F(ResolverDnsApplierTest, FailingAndHangingToolsAreReportedAndStopped) {
  ResolverTools tools = Tools(true);
  tools.resolvectl = Tool("resolvectl", "exit 1");
  EXPECT_EQ(ResolverDnsApplier(tools).Apply("ppp0", {"8.8.8.8"}), DnsApplyResult::Failed);
  tools.resolvectl = Tool("resolvectl", "exec sleep 30");
  tools.time_limit = std::chrono::milliseconds(200);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ResolverDnsApplier(tools).Apply("ppp0", {"8.8.8.8"}), DnsApplyResult::Failed);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(DnsTextTest, NameServerTextsSplitIntoAddresses) {
  EXPECT_EQ(NameServersOfText("1.1.1.1,8.8.8.8"), (std::vector<std::string>{"1.1.1.1", "8.8.8.8"}));
  EXPECT_EQ(NameServersOfText(" 1.1.1.1 , 8.8.8.8 9.9.9.9"),
            (std::vector<std::string>{"1.1.1.1", "8.8.8.8", "9.9.9.9"}));
  EXPECT_EQ(NameServersOfText(""), std::vector<std::string>{});
  EXPECT_EQ(NameServersOfText("1.1.1.1;2.2.2.2"), std::nullopt);
  EXPECT_EQ(NameServersOfText("dns.example"), std::nullopt);
  for (const char* good : {"0.0.0.0", "255.255.255.255", "10.8.0.1"})
    EXPECT_TRUE(IsDottedIpv4(good)) << good;
  for (const char* bad : {"", "1.2.3", "1.2.3.4.", ".1.2.3", "1.2.3.4.5", "1.2.3.256", "1.2.3.0004",
                          "+1.2.3.4", "1.2. 3.4"})
    EXPECT_FALSE(IsDottedIpv4(bad)) << bad;
}

}  // namespace
}  // namespace tarvo
