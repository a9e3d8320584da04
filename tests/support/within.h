#pragma once
// Waiting in a test for another thread or process to get somewhere.
#include <chrono>
#include <thread>

namespace tarvo::testing {

// Polls `done` every `every` until it holds or `limit` has passed; whether it held. The
// millisecond default suits a flag another thread sets; a check that runs a program polls less
// often.
template <typename Done>
bool Within(std::chrono::steady_clock::duration limit, Done&& done,
            std::chrono::steady_clock::duration every = std::chrono::milliseconds(1)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(every);
  }
  return true;
}

}  // namespace tarvo::testing
