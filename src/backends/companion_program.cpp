/*
 * Finds a named helper program beside the running program or in the helper-program folder, taking
 * the first candidate that may be executed.
 */
#include "backends/companion_program.h"

#include <unistd.h>

#include <system_error>

namespace tarvo {

namespace fs = std::filesystem;

std::vector<fs::path> CompanionProgramCandidates(const std::string& name) {
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return {self.parent_path() / name, fs::path(TARVO_LIBEXEC_DIR) / name};
}

fs::path FindCompanionProgram(const std::string& name) {
  // X_OK tests execute permission, so a file that exists but cannot be run falls through to the
  // next candidate.
  for (const fs::path& program : CompanionProgramCandidates(name))
    if (::access(program.c_str(), X_OK) == 0) return program;
  return {};
}

}  // namespace tarvo
