#include "backends/deployment_choice.h"

#include "backends/default_deployment.h"

namespace tarvo {

namespace fs = std::filesystem;

Deployment ChooseDeployment(const std::optional<fs::path>& deployFile,
                            const fs::path& programFolder) {
  if (deployFile) return LoadDeployment(*deployFile);
  fs::path beside = programFolder / kDeployFileName;
  if (fs::exists(beside)) return LoadDeployment(beside);
  return ParseDeployment(BuiltInDeploymentText(), "built-in deploy.example.ini");
}

}  // namespace tarvo
