#include "cli_demo_machine.h"

#include <gtest/gtest.h>

#include <string>

#include "backends/platform_backends.h"
#include "platform/linux/file_settings_store.h"
#include "protocol/deployment.h"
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
  for (std::size_t at; (at = text.find("127.0.0.1:8199")) != std::string::npos;)
    text.replace(at, std::string("127.0.0.1:8199").size(), service->HostAndPort());
  WriteFile(deployFile, text);

  FileSettingsStore settings(cli.folder() / "user" / FileSettingsStore::kUserFileName,
                             cli.folder() / "machine" / FileSettingsStore::kMachineFileName);
  ASSERT_TRUE(settings.CreateKey(SettingsRoot::LocalMachine, kDialProgramsKey));
  for (const char* program : {kPppdProgram, kPptpProgram, kXl2tpdProgram})
    settings.Write(SettingsRoot::LocalMachine, kDialProgramsKey, program,
                   SettingValue::String(BuildPath(std::string("standins/") + program)));

  std::filesystem::create_directories(reports);
  cli.environment().push_back("TARVO_STANDIN_REPORT_DIR=" + reports.string());
  cli.environment().push_back("TARVO_STANDIN_PASSWORD_HEX=" +
                              StandinPasswordHex(service::kDemoPassword));
}

}  // namespace tarvo::testing
