#pragma once
// The heap a benchmark program holds, counted by replacing the global operator new and delete:
// include this header in exactly one file of a program.
#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace tarvo::bench {
inline std::atomic<long long> liveHeapBytes{0};  // held now
inline std::atomic<long long> peakHeapBytes{0};  // the most held since it was last set
}  // namespace tarvo::bench

void* operator new(std::size_t size) {
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  long long now = tarvo::bench::liveHeapBytes += static_cast<long long>(malloc_usable_size(p));
  long long peak = tarvo::bench::peakHeapBytes.load();
  while (now > peak && !tarvo::bench::peakHeapBytes.compare_exchange_weak(peak, now)) {
  }
  return p;
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void operator delete(void* p) noexcept {
  if (!p) return;
  tarvo::bench::liveHeapBytes -= static_cast<long long>(malloc_usable_size(p));
  std::free(p);
}
void operator delete[](void* p) noexcept {
  operator delete(p);
}
void operator delete(void* p, std::size_t) noexcept {
  operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  operator delete(p);
}
