// The deployment a front end starts on.
#include "backends/deployment_choice.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace tarvo {
namespace {

TEST(DeploymentChoiceTest, NamedFileThenTheFileBesideTheProgramThenTheBuiltInExample) {
  testing::TempDir dir;
  // No file anywhere: the example built into the program.
  Deployment builtIn = ChooseDeployment({}, dir.path());
  EXPECT_EQ(builtIn.w1, LoadDeployment(testing::SourcePath("config/deploy.example.ini")).w1);

  std::string example = testing::ReadFile(testing::SourcePath("config/deploy.example.ini"));
  std::string beside = example;
  beside.replace(beside.find("AccountHost = 127.0.0.1:8199"), 28, "AccountHost = 10.1.2.3:81");
  testing::WriteFile(dir / "deploy.ini", beside);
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

}  // namespace
}  // namespace tarvo
