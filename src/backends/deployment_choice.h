#pragma once
// Which deployment a front end starts on: the file named on its command line, else deploy.ini
// beside the program (a run from a build or unpacked folder), else the machine's deployment file
// (/etc/tarvovpnclient/deploy.ini for an installed client), else the example deployment built into
// the program.
#include <filesystem>
#include <optional>

#include "protocol/deployment.h"

namespace tarvo {

// The deployment file looked for beside the program.
inline constexpr const char* kDeployFileName = "deploy.ini";

// The machine's deployment file: <sysconfdir>/tarvovpnclient/deploy.ini of the installation.
std::filesystem::path MachineDeploymentFile();

// Raises DeploymentError naming the file and the key when the chosen file cannot be used.
Deployment ChooseDeployment(const std::optional<std::filesystem::path>& deployFile,
                            const std::filesystem::path& programFolder,
                            const std::filesystem::path& machineFile = MachineDeploymentFile());

}  // namespace tarvo
