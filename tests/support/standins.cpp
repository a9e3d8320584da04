#include "support/standins.h"

namespace tarvo::testing {

std::string StandinPasswordHex(const std::string& password) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : password) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex;
}

}  // namespace tarvo::testing
