/*
 * On Windows builds, reports Wine by looking up Wine's version export in ntdll; other builds
 * report false.
 */
#include "wine.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace tarvo::testing {

bool UnderWine() {
#ifdef _WIN32
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
  return false;
#endif
}

}  // namespace tarvo::testing
