/*
 * Converts Simplified to Traditional Chinese by running ICU's Hans-Hant transliterator on single
 * code points and keeping the results in a shared cache. One table is built on first use and
 * guarded by a mutex, because every thread uses both the cache and the transliterator. If the
 * transliterator cannot be created, every character maps to itself.
 */
#include "util/chinese.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <memory>
#include <mutex>
#include <unordered_map>

namespace tarvo {

namespace {

class CharacterTable {
 public:
  CharacterTable() {
    UErrorCode status = U_ZERO_ERROR;
    transliterator_.reset(icu::Transliterator::createInstance("Hans-Hant", UTRANS_FORWARD, status));
    if (U_FAILURE(status)) transliterator_.reset();
  }

  UChar32 Map(UChar32 c) {
    if (c < 0x2E80 || !transliterator_) return c;  // nothing below the CJK blocks changes
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = cache_.find(c);
    if (found != cache_.end()) return found->second;
    icu::UnicodeString s(c);
    transliterator_->transliterate(s);
    UChar32 mapped = c;
    // Any result that is longer, or made of more than one code point, is cached as c itself.
    if (s.countChar32() == 1 && U16_LENGTH(s.char32At(0)) == U16_LENGTH(c)) mapped = s.char32At(0);
    cache_.emplace(c, mapped);
    return mapped;
  }

 private:
  std::unique_ptr<icu::Transliterator> transliterator_;
  std::mutex mutex_;
  std::unordered_map<UChar32, UChar32> cache_;
};

CharacterTable& Table() {
  static CharacterTable table;
  return table;
}

}  // namespace

std::string ToTraditional(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  int32_t i = 0, n = static_cast<int32_t>(text.size());
  while (i < n) {
    int32_t start = i;
    UChar32 c;
    U8_NEXT(s, i, n, c);
    // U8_NEXT sets c negative on an ill-formed sequence, so those bytes end up here as well.
    if (c < 0x2E80) {  // ASCII, Latin and invalid bytes are copied unchanged
      out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
      continue;
    }
    UChar32 mapped = Table().Map(c);
    char buffer[4];
    int32_t length = 0;
    U8_APPEND_UNSAFE(reinterpret_cast<uint8_t*>(buffer), length, mapped);
    out.append(buffer, static_cast<std::size_t>(length));
  }
  return out;
}

}  // namespace tarvo
