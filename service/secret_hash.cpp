/*
 * Hashes secrets with salted PBKDF2-HMAC-SHA256 from OpenSSL, checks them, and draws random text.
 * HashSecret draws a fresh salt and writes the scheme, iteration count, salt and hash as one
 * '$'-separated text. VerifySecret splits that text, derives again with the stored salt and count,
 * and compares the results in constant time. RandomText uses the same random source with rejection
 * sampling.
 */
#include "secret_hash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

#include "util/base64.h"
#include "util/split.h"
#include "util/text.h"

namespace tarvo::service {

namespace {

constexpr const char* kScheme = "pbkdf2-sha256";
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;
// Upper bound on a stored iteration count, which caps the work a single VerifySecret call can be
// made to do.
constexpr int kMaxIterations = 10'000'000;

std::string RandomBytes(std::size_t count) {
  std::string bytes(count, '\0');
  // RAND_bytes returns 1 only on success. Any other result throws rather than returning weak
  // bytes.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1)
    throw std::runtime_error("the secure random source failed");
  return bytes;
}

std::string Derive(std::string_view secret, std::string_view salt, int iterations) {
  std::string out(kHashBytes, '\0');
  if (PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()),
                        static_cast<int>(salt.size()), iterations, EVP_sha256(),
                        static_cast<int>(kHashBytes),
                        reinterpret_cast<unsigned char*>(out.data())) != 1)
    throw std::runtime_error("PBKDF2 failed");
  return out;
}

}  // namespace

std::string HashSecret(std::string_view secret, int iterations) {
  std::string salt = RandomBytes(kSaltBytes);
  return std::string(kScheme) + "$" + std::to_string(iterations) + "$" + Base64Encode(salt) + "$" +
         Base64Encode(Derive(secret, salt, iterations));
}

bool VerifySecret(std::string_view secret, std::string_view stored) {
  std::vector<std::string> parts = SplitPieces(stored, "$");
  // A text with the wrong number of parts or another scheme is a mismatch, not an error.
  if (parts.size() != 4 || parts[0] != kScheme) return false;
  std::optional<int32_t> iterations = ParseInt32(parts[1]);
  if (!iterations || *iterations < 1 || *iterations > kMaxIterations) return false;
  std::string salt = Base64Decode(parts[2]);
  std::string expected = Base64Decode(parts[3]);
  // Refuses an empty salt or a hash of the wrong length before paying for the derivation.
  if (salt.empty() || expected.size() != kHashBytes) return false;
  std::string actual = Derive(secret, salt, *iterations);
  // CRYPTO_memcmp takes the same time wherever the first differing byte is.
  return CRYPTO_memcmp(actual.data(), expected.data(), kHashBytes) == 0;
}

std::string RandomText(std::size_t length, std::string_view alphabet) {
  if (alphabet.empty() || alphabet.size() > 256)
    throw std::invalid_argument("RandomText: bad alphabet");
  // Bytes at or above the largest multiple of the alphabet size are drawn again, so every
  // character is equally likely.
  const unsigned limit = 256 - 256 % alphabet.size();
  std::string out;
  while (out.size() < length) {
    // Each round draws length fresh bytes, and rounds repeat until enough have been accepted.
    for (unsigned char byte : RandomBytes(length)) {
      if (byte < limit && out.size() < length) out.push_back(alphabet[byte % alphabet.size()]);
    }
  }
  return out;
}

}  // namespace tarvo::service
