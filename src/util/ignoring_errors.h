#pragma once
// Steps whose failure must not stop what follows them (route changes at exit, a hang-up, a
// registry write): an error ends only those steps.
#include <exception>

namespace tarvo {

template <class Steps>
void IgnoringErrors(Steps&& steps) {
  try {
    steps();
  } catch (const std::exception&) {
  }
}

}  // namespace tarvo
