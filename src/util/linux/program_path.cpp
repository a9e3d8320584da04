/*
 * Resolves the /proc/self/exe link to the program file, giving an empty path instead of throwing.
 */
#include "util/program_path.h"

namespace tarvo {

std::filesystem::path RunningProgramPath() {
  std::error_code ec;
  std::filesystem::path program = std::filesystem::canonical("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : program;
}

}  // namespace tarvo
