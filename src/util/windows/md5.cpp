/*
 * Computes the MD5 digest of the bytes with the one-shot BCryptHash call of Windows CNG and
 * returns it as 32 lowercase hex characters.
 */
#include "util/md5.h"

// bcrypt.h needs windows.h first.
// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <stdexcept>

namespace tarvo {

std::string Md5Hex(std::string_view text) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_MD5_ALGORITHM, nullptr, 0) != 0)
    throw std::runtime_error("MD5 digest failed");
  unsigned char digest[16];
  const NTSTATUS status =
      BCryptHash(algorithm, nullptr, 0, reinterpret_cast<PUCHAR>(const_cast<char*>(text.data())),
                 static_cast<ULONG>(text.size()), digest, sizeof digest);
  // The provider is closed before the status is checked, so a failed hash does not leave it open.
  BCryptCloseAlgorithmProvider(algorithm, 0);
  if (status != 0) throw std::runtime_error("MD5 digest failed");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * sizeof digest);
  for (unsigned char byte : digest) {
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0x0F]);
  }
  return out;
}

}  // namespace tarvo
