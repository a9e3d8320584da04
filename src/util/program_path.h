#pragma once
// The file of the running program, for what is kept beside it (the deployment file).
#include <filesystem>

namespace tarvo {

// The program's full path; empty when the system does not tell.
std::filesystem::path RunningProgramPath();

}  // namespace tarvo
