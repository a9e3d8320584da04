#pragma once
// What the tests that run the stand-in pppd, pptp and xl2tpd (tests/standins) hand them.
#include <string>

namespace tarvo::testing {

// The password the stand-in "server" accepts, hex-encoded for TARVO_STANDIN_PASSWORD_HEX, so
// that the test's own environment never holds it in the clear.
std::string StandinPasswordHex(const std::string& password);

}  // namespace tarvo::testing
