#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tarvo::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tarvo-test-XXXXXX").string();
  char* made = ::mkdtemp(pattern.data());
  path_ = made ? std::filesystem::path(made) : std::filesystem::temp_directory_path();
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::filesystem::path FixturePath(const std::string& name) {
  return SourcePath("tests/fixtures") / name;
}

}  // namespace tarvo::testing

namespace tarvo::testing {

std::filesystem::path SourcePath(const std::string& relative) {
  return std::filesystem::path(TARVO_SOURCE_DIR) / relative;
}

std::filesystem::path BuildPath(const std::string& relative) {
  return std::filesystem::path(TARVO_BUILD_DIR) / relative;
}

}  // namespace tarvo::testing
