#pragma once
// Salted, slow hashes of secrets (passwords, the keys derived from them, card passwords):
// PBKDF2-HMAC-SHA256 from OpenSSL, stored as "pbkdf2-sha256$<iterations>$<salt>$<hash>" with
// salt and hash in Base64, so the work factor can be raised without breaking stored hashes.
#include <string>
#include <string_view>

namespace tarvo::service {

inline constexpr int kSecretHashIterations = 100000;

std::string HashSecret(std::string_view secret, int iterations = kSecretHashIterations);
// Whether `secret` matches `stored`; false for a stored text of any other form.
bool VerifySecret(std::string_view secret, std::string_view stored);

// `length` characters drawn uniformly from `alphabet` with the system's secure random source.
std::string RandomText(std::size_t length, std::string_view alphabet);

}  // namespace tarvo::service
