#pragma once
namespace tarvo {

// The example deployment of the source tree (config/deploy.example.ini), built into the program
// for a start with no deployment file.
const char* BuiltInDeploymentText();

// Where the installation keeps the machine's deployment file.
const char* MachineDeploymentPath();

}  // namespace tarvo
