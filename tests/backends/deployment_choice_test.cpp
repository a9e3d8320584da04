// The deployment a front end starts on.
#include "backends/deployment_choice.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace tarvo {
namespace {

std::string ExampleWithAccountHost(const std::string& host) {
  std::string text = testing::ReadFile(testing::SourcePath("config/deploy.example.ini"));
  text.replace(text.find("AccountHost = 127.0.0.1:8199"), 28, "AccountHost = " + host);
  return text;
}

TEST(DeploymentChoiceTest, NamedFileThenTheFileBesideTheProgramThenTheBuiltInExample) {
  testing::TempDir dir;
  // No file anywhere: the example built into the program.
  Deployment builtIn = ChooseDeployment({}, dir.path(), dir / "no-machine-file.ini");
  EXPECT_EQ(builtIn.w1, LoadDeployment(testing::SourcePath("config/deploy.example.ini")).w1);

  testing::WriteFile(dir / "deploy.ini", ExampleWithAccountHost("10.1.2.3:81"));
  EXPECT_EQ(ChooseDeployment({}, dir.path()).accountHost, "10.1.2.3:81");

  std::optional<std::filesystem::path> named = dir / "broken.ini";
  testing::WriteFile(*named, "[service]\nPrimaryCheckHost = nowhere\n");
  try {
    ChooseDeployment(named, dir.path());
    ADD_FAILURE() << "a broken file was accepted";
  } catch (const DeploymentError& e) {
    EXPECT_NE(std::string(e.what()).find("PrimaryCheckHost"), std::string::npos) << e.what();
  }
  named = dir / "missing.ini";
  EXPECT_THROW(ChooseDeployment(named, dir.path()), DeploymentError);
}

// An installed client has no deploy.ini beside /usr/bin/tarvo-client: it reads the machine's file,
// which a file beside the program or on the command line still overrides.
TEST(DeploymentChoiceTest, MachineFileComesAfterTheFileBesideTheProgram) {
  testing::TempDir dir;
  std::filesystem::create_directories(dir / "bin");
  std::filesystem::path machine = dir / "etc" / "deploy.ini";
  std::filesystem::create_directories(machine.parent_path());
  testing::WriteFile(machine, ExampleWithAccountHost("10.0.0.7:80"));
  EXPECT_EQ(ChooseDeployment({}, dir / "bin", machine).accountHost, "10.0.0.7:80");

  testing::WriteFile(dir / "bin" / "deploy.ini", ExampleWithAccountHost("10.0.0.8:80"));
  EXPECT_EQ(ChooseDeployment({}, dir / "bin", machine).accountHost, "10.0.0.8:80");
  std::filesystem::remove(dir / "bin" / "deploy.ini");

  std::optional<std::filesystem::path> named = dir / "named.ini";
  testing::WriteFile(*named, ExampleWithAccountHost("10.0.0.9:80"));
  EXPECT_EQ(ChooseDeployment(named, dir / "bin", machine).accountHost, "10.0.0.9:80");

  // A broken machine file is refused with its name, not passed over for the built-in example.
  testing::WriteFile(machine, "[service]\nPrimaryCheckHost = nowhere\n");
  try {
    ChooseDeployment({}, dir / "bin", machine);
    ADD_FAILURE() << "a broken machine file was accepted";
  } catch (const DeploymentError& e) {
    EXPECT_NE(std::string(e.what()).find(machine.string()), std::string::npos) << e.what();
  }
}

TEST(DeploymentChoiceTest, MachineFileIsTheInstalledConfigurationFolder) {
  EXPECT_EQ(MachineDeploymentFile().filename(), "deploy.ini");
  EXPECT_EQ(MachineDeploymentFile().parent_path().filename(), "tarvovpnclient");
  EXPECT_TRUE(MachineDeploymentFile().is_absolute());
}

}  // namespace
}  // namespace tarvo
