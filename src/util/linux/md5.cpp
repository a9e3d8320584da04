/*
 * Hashes text with OpenSSL's one-shot EVP_Digest and writes each digest byte as two lowercase hex
 * digits, high nibble first, so 0xA5 becomes "a5"; a failed digest throws std::runtime_error.
 */
#include "util/md5.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace tarvo {

std::string Md5Hex(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1)
    throw std::runtime_error("MD5 digest failed");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    out.push_back(kHex[digest[i] >> 4]);
    out.push_back(kHex[digest[i] & 0x0F]);
  }
  return out;
}

}  // namespace tarvo
