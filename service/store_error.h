#pragma once
#include <stdexcept>

namespace tarvo::service {

// An operator's change the data does not allow (a name taken, an unknown area, a bad value);
// the message says which.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace tarvo::service
