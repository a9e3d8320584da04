/*
 * Creates a uniquely named folder under the temporary folder and deletes it with its contents on
 * destruction. Alongside it are small file helpers and paths into the source and build trees,
 * which are fixed at compile time.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

namespace tarvo::testing {

#ifdef _WIN32
// A new folder of a random name under the temporary folder (no mkdtemp in the C runtime).
TempDir::TempDir() {
  std::random_device random;
  // Up to 100 random names are tried; create_directory returns false for a name that already
  // exists, so a clash just moves on to the next name.
  for (int attempt = 0; attempt < 100; ++attempt) {
    path_ = std::filesystem::temp_directory_path() / ("tarvo-test-" + std::to_string(random()));
    std::error_code ec;
    if (std::filesystem::create_directory(path_, ec)) return;
  }
  // If every try fails, the temporary folder itself becomes the path.
  path_ = std::filesystem::temp_directory_path();
}
#else
TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tarvo-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in the buffer in place and creates the folder, returning null on
  // failure.
  char* made = ::mkdtemp(pattern.data());
  path_ = made ? std::filesystem::path(made) : std::filesystem::temp_directory_path();
}
#endif

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing.
  std::filesystem::remove_all(path_, ec);
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& text) {
  // Missing parent folders are created first, so writing to a new nested path works.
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
