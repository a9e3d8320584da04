#pragma once
// Whether this Windows program runs under Wine, for the tests of what Wine does not implement.

namespace tarvo::testing {

bool UnderWine();

}  // namespace tarvo::testing
