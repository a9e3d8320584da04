#include "support/standins.h"

#include <cstdlib>

#include "support/temp_dir.h"

namespace tarvo::testing {

std::string StandinPasswordHex(const std::string& password) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : password) {
    // High nibble, then low nibble, in lower case; e.g. byte 0x4A gives "4a", so the hex is twice
    // the password's length.
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

PppdDialerSettings StandinDialerSettings(const std::filesystem::path& dir) {
  PppdDialerSettings settings;
  settings.pppd = BuildPath("standins/pppd");
  settings.pptp = BuildPath("standins/pptp");
  settings.xl2tpd = BuildPath("standins/xl2tpd");
  settings.phoneBookDir = dir / "phonebook";
  settings.runtimeDir = dir / "run";
  return settings;
}

StandinEnvironment::StandinEnvironment(const std::filesystem::path& reports,
                                       const std::string& password) {
  std::filesystem::create_directories(reports);
  ::setenv("TARVO_STANDIN_REPORT_DIR", reports.c_str(), 1);
  ::setenv("TARVO_STANDIN_PASSWORD_HEX", StandinPasswordHex(password).c_str(), 1);
}

StandinEnvironment::~StandinEnvironment() {
  // Also clears the PPPD, PPTP, XL2TPD and RX_BYTES variables, which the constructor does not set,
  // so values a test added are removed too.
  for (const char* name : {"REPORT_DIR", "PASSWORD_HEX", "PPPD", "PPTP", "XL2TPD", "RX_BYTES"})
    ::unsetenv((std::string("TARVO_STANDIN_") + name).c_str());
}

}  // namespace tarvo::testing
