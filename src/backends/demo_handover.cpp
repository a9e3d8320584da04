// The demo seam of the programs a user runs every day: --demo runs the demo program instead.
#include <unistd.h>

#include <stdexcept>
#include <system_error>

#include "backends/companion_program.h"
#include "backends/demo_run.h"

namespace tarvo {

namespace fs = std::filesystem;

namespace {

// The demo program of this one: "<program>-demo".
std::vector<fs::path> DemoProgramCandidates() {
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return CompanionProgramCandidates(self.filename().string() + "-demo");
}

std::string Listed(const std::vector<fs::path>& paths) {
  std::string text;
  for (const fs::path& path : paths) text += (text.empty() ? "" : ", ") + path.string();
  return text;
}

}  // namespace

void HandOverToDemoProgram(char** argv, bool demoAsked) {
  if (!demoAsked) return;
  for (const fs::path& program : DemoProgramCandidates()) {
    if (::access(program.c_str(), X_OK) != 0) continue;
    ::execv(program.c_str(), argv);  // returns only when the program cannot run
  }
}

std::unique_ptr<DemoRun> StartDemo(Deployment&, const std::optional<fs::path>&) {
  std::vector<fs::path> candidates = DemoProgramCandidates();
  throw std::runtime_error(
      "this program has no demo, and its demo program was not found (" +
      (candidates.empty() ? std::string("no program path") : Listed(candidates)) + ")");
}

}  // namespace tarvo
