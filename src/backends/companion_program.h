#pragma once
// The programs that ship with a front end and run beside it (its demo program, the pages
// program): where each may be found.
#include <filesystem>
#include <string>
#include <vector>

namespace tarvo {

// Where the program `name` may be, in the order to try: beside the running program (a build or
// an unpacked folder), then in the installation's folder of helper programs. Empty when the
// running program's own path cannot be read.
std::vector<std::filesystem::path> CompanionProgramCandidates(const std::string& name);

// The first candidate that exists and may be run, or an empty path.
std::filesystem::path FindCompanionProgram(const std::string& name);

}  // namespace tarvo
