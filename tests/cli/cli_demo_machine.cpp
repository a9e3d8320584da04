/*
 * Helpers that set up a demo machine for CLI tests and bring a connection up through it.
 * SetUpDemoMachine must run first. It starts a reference service on a demo database, writes a
 * deployment file pointing at it, points the dial programs at programs in the build, and adds
 * report and password variables to the CLI's environment. ConnectWithLockAndWait then uses that
 * deployment file to turn the network lock on and connect.
 */
#include "cli_demo_machine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "backends/platform_backends.h"
#include "platform/linux/file_settings_store.h"
#include "protocol/deployment.h"
#include "support/netns.h"
#include "support/standins.h"
#include "support/temp_dir.h"

namespace tarvo::testing {

void SetUpDemoMachine(CliProcess& cli, const std::filesystem::path& deployFile,
                      const std::filesystem::path& reports,
                      std::unique_ptr<service::ReferenceService>& service) {
  const Deployment example = LoadDeployment(SourcePath("config/deploy.example.ini"));
  service::CreateDemoDatabase(cli.folder() / "service.sqlite", example);
  service = std::make_unique<service::ReferenceService>(example, cli.folder() / "service.sqlite",
                                                        "127.0.0.1", 0);
  service->Start();
  std::string text = ReadFile(SourcePath("config/deploy.example.ini"));
  // Every occurrence of the example's address is replaced, so each host in the file reaches the
  // service just started.
  for (std::size_t at; (at = text.find("127.0.0.1:8199")) != std::string::npos;)
    text.replace(at, std::string("127.0.0.1:8199").size(), service->HostAndPort());
  WriteFile(deployFile, text);

  FileSettingsStore settings(cli.folder() / "user" / FileSettingsStore::kUserFileName,
                             cli.folder() / "machine" / FileSettingsStore::kMachineFileName);
  ASSERT_TRUE(settings.CreateKey(SettingsRoot::LocalMachine, kDialProgramsKey));
  // Each dial program name is mapped to the program of that name under standins/ in the build.
  for (const char* program : {kPppdProgram, kPptpProgram, kXl2tpdProgram})
    settings.Write(SettingsRoot::LocalMachine, kDialProgramsKey, program,
                   SettingValue::String(BuildPath(std::string("standins/") + program)));

  std::filesystem::create_directories(reports);
  cli.environment().push_back("TARVO_STANDIN_REPORT_DIR=" + reports.string());
  cli.environment().push_back("TARVO_STANDIN_PASSWORD_HEX=" +
                              StandinPasswordHex(service::kDemoPassword));
}

namespace {

constexpr auto kLinkUp = std::chrono::seconds(30);

// On failure, the CLI's output and errors followed by the report files' text, to show why the link
// did not come up.
std::string Finished(CliProcess& cli, const std::filesystem::path& reports) {
  CliResult run = cli.Finish({});
  return run.out + run.err + Sh("cat " + reports.string() + "/* 2>&1");
}

}  // namespace

void ConnectWithLockAndWait(CliProcess& cli, const std::filesystem::path& deployFile,
                            const std::filesystem::path& reports) {
  CliResult lock =
      cli.Run({"--deploy", deployFile.string(), "settings", "set", "network-lock", "on"});
  // The lock is set in a run of its own that must exit 0 before the connect starts.
  ASSERT_EQ(lock.exitCode, 0) << lock.err;
  cli.Start({"--deploy", deployFile.string(), "--lang", "en", "connect", "Telecom", "Telecom 01",
             "--game", "lol", "--user", service::kDemoUser, "--password-stdin"},
            std::string(service::kDemoPassword) + "\n");
  // Waits up to 30 s for each line; Data: is expected after Connected.
  ASSERT_TRUE(cli.WaitForOutput("Connected\n", kLinkUp)) << Finished(cli, reports);
  ASSERT_TRUE(cli.WaitForOutput("Data:", kLinkUp)) << Finished(cli, reports);
}

}  // namespace tarvo::testing
