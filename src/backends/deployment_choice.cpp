/*
 * Picks the start deployment by precedence, ending at the built-in example text.
 */
#include "backends/deployment_choice.h"

#include "backends/default_deployment.h"

namespace tarvo {

namespace fs = std::filesystem;

fs::path MachineDeploymentFile() {
  return MachineDeploymentPath();
}

// A named file is loaded without an existence check, so its errors propagate; the other two files
// are used only when present, and an empty machine path skips that step.
Deployment ChooseDeployment(const std::optional<fs::path>& deployFile,
                            const fs::path& programFolder, const fs::path& machineFile) {
  if (deployFile) return LoadDeployment(*deployFile);
  fs::path beside = programFolder / kDeployFileName;
  if (fs::exists(beside)) return LoadDeployment(beside);
  if (!machineFile.empty() && fs::exists(machineFile)) return LoadDeployment(machineFile);
  return ParseDeployment(BuiltInDeploymentText(), "built-in deploy.example.ini");
}

}  // namespace tarvo
