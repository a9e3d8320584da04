/*
 * Converts between a named code page and UTF-8 with ICU, sending UTF-8 names straight to
 * SanitizeUtf8. Each conversion first opens and at once closes a converter only to reject unknown
 * names. It then calls ucnv_convert into a guessed buffer and retries with the size ICU reports
 * when that buffer is too small.
 */
#include "util/codepage.h"

#include <unicode/ucnv.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "util/text.h"

namespace tarvo {

namespace {

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

bool IsUtf8(const std::string& name) {
  return EqualsIgnoreCase(name, "UTF-8") || EqualsIgnoreCase(name, "UTF8");
}

Converter Open(const std::string& codePage) {
  UErrorCode status = U_ZERO_ERROR;
  Converter converter(ucnv_open(codePage.c_str(), &status));
  // Both the status and the pointer are checked; warnings such as an ambiguous alias still count
  // as success under U_FAILURE.
  if (U_FAILURE(status) || !converter)
    throw std::invalid_argument("unknown code page: " + codePage);
  return converter;
}

}  // namespace

bool IsKnownCodePage(const std::string& codePage) {
  if (IsUtf8(codePage)) return true;
  UErrorCode status = U_ZERO_ERROR;
  UConverter* c = ucnv_open(codePage.c_str(), &status);
  if (c) ucnv_close(c);
  return U_SUCCESS(status) && c != nullptr;
}

std::string DecodeCodePage(std::string_view bytes, const std::string& codePage) {
  if (IsUtf8(codePage)) return SanitizeUtf8(bytes);
  Open(codePage);  // reject unknown names before converting
  // Twice the input plus 16 is the first guess: five two-byte GBK characters (10 bytes) become 15
  // UTF-8 bytes, which fits in 36.
  std::string out(bytes.size() * 2 + 16, '\0');
  for (;;) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length =
        ucnv_convert("UTF-8", codePage.c_str(), out.data(), static_cast<int32_t>(out.size()),
                     bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      // On overflow, length is the full size needed; one more byte leaves room for the terminating
      // zero that ucnv_convert appends when it fits.
      out.assign(static_cast<std::size_t>(length) + 1, '\0');
      continue;
    }
    if (U_FAILURE(status)) throw std::invalid_argument("cannot decode from " + codePage);
    out.resize(static_cast<std::size_t>(length));
    return out;
  }
}

std::string EncodeCodePage(std::string_view utf8, const std::string& codePage) {
  if (IsUtf8(codePage)) return SanitizeUtf8(utf8);
  Open(codePage);  // reject unknown names before converting
  std::string out(utf8.size() * 2 + 16, '\0');
  for (;;) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length =
        ucnv_convert(codePage.c_str(), "UTF-8", out.data(), static_cast<int32_t>(out.size()),
                     utf8.data(), static_cast<int32_t>(utf8.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<std::size_t>(length) + 1, '\0');
      continue;
    }
    if (U_FAILURE(status)) throw std::invalid_argument("cannot encode to " + codePage);
    out.resize(static_cast<std::size_t>(length));
    return out;
  }
}

}  // namespace tarvo
