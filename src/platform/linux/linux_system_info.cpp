/*
 * Builds the Linux system details: the product name comes from the os-release PRETTY_NAME line
 * plus a width suffix from uname, and the host name is cut to kComputerNameLength. The parsing
 * helpers are pure functions over text.
 */
#include "platform/linux/linux_system_info.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <sstream>

#include "util/text.h"

namespace tarvo {

namespace {

// Shell-style value of an os-release line: double or single quotes removed, backslash escapes
// in double quotes resolved.
std::string Unquote(std::string_view value) {
  if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
    return std::string(value.substr(1, value.size() - 2));
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    std::string out;
    for (std::size_t i = 1; i + 1 < value.size(); ++i) {
      // A backslash takes the next character literally, so "a\"b" in quotes gives a"b; a backslash
      // just before the closing quote is kept.
      if (value[i] == '\\' && i + 2 < value.size()) ++i;
      out.push_back(value[i]);
    }
    return out;
  }
  return std::string(value);
}

}  // namespace

std::string LinuxSystemInfo::PrettyName(const std::string& osReleaseText) {
  std::istringstream lines(osReleaseText);
  std::string line;
  static constexpr std::string_view kKey = "PRETTY_NAME=";
  while (std::getline(lines, line)) {
    std::string_view trimmed = TrimView(line);
    // The first PRETTY_NAME line wins, and leading blanks are ignored.
    if (trimmed.substr(0, kKey.size()) == kKey)
      return Unquote(TrimView(trimmed.substr(kKey.size())));
  }
  return {};
}

bool LinuxSystemInfo::Is64BitMachine(const std::string& machine) {
  static constexpr std::array<std::string_view, 8> k64 = {
      "x86_64", "aarch64", "ppc64", "ppc64le", "s390x", "riscv64", "mips64", "loongarch64"};
  for (std::string_view m : k64)
    if (machine == m) return true;
  return false;
}

std::string LinuxSystemInfo::ProductNameWithWidth(const std::string& name, bool is64) {
  return name + (is64 ? " (64)" : " (32)");
}

std::string LinuxSystemInfo::OsProductName() {
  std::ifstream in(osRelease_, std::ios::binary);
  std::ostringstream text;
  // A missing or unreadable file leaves the text empty, so the result is just " (64)" or " (32)".
  if (in) text << in.rdbuf();
  utsname names{};
  // A failed uname counts as 32-bit.
  bool is64 = ::uname(&names) == 0 && Is64BitMachine(names.machine);
  return ProductNameWithWidth(PrettyName(text.str()), is64);
}

std::string LinuxSystemInfo::ComputerName() {
  std::array<char, 256> name{};
  // The last byte stays zero, so a cut host name still ends; on failure the name is empty.
  if (::gethostname(name.data(), name.size() - 1) != 0) return {};
  std::string host(name.data());
  return host.substr(0, kComputerNameLength);
}

std::string LinuxSystemInfo::UserSidText() {
  return "S-1-22-1-" + std::to_string(::getuid());
}

}  // namespace tarvo
