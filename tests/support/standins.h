#pragma once
// What the tests that run the stand-in pppd, pptp and xl2tpd (tests/standins) hand them.
#include <filesystem>
#include <string>

#include "platform/linux/pppd_dialer.h"

namespace tarvo::testing {

// The pppd dialer's settings with the stand-ins as its programs, its phone book and runtime
// files under `dir`.
PppdDialerSettings StandinDialerSettings(const std::filesystem::path& dir);

// While it lives, the stand-ins report to `reports` (created) and their "server" accepts
// `password`; every TARVO_STANDIN_ variable a test set goes with it.
class StandinEnvironment {
 public:
  StandinEnvironment(const std::filesystem::path& reports, const std::string& password);
  ~StandinEnvironment();
  StandinEnvironment(const StandinEnvironment&) = delete;
  StandinEnvironment& operator=(const StandinEnvironment&) = delete;
};

// The password the stand-in "server" accepts, hex-encoded for TARVO_STANDIN_PASSWORD_HEX, so
// that the test's own environment never holds it in the clear.
std::string StandinPasswordHex(const std::string& password);

}  // namespace tarvo::testing
