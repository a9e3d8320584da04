#include "util/address_checks.h"

#include <gtest/gtest.h>

namespace tarvo {
namespace {

TEST(AddressChecksTest, OnlyUnicastAddressesCanBeRoutedTo) {
  for (const char* good : {"1.1.1.1", "198.51.100.10", "223.255.255.254", "100.64.0.1"})
    EXPECT_TRUE(IsUnicastIpv4(good)) << good;
  for (const char* bad : {"0.0.0.0", "0.1.2.3", "127.0.0.1", "224.0.0.1", "239.1.1.1", "240.0.0.1",
                          "255.255.255.255", "", "host.example", "1.2.3", "01.2.3.4", "1.2.3.4 "})
    EXPECT_FALSE(IsUnicastIpv4(bad)) << bad;
}

}  // namespace
}  // namespace tarvo
