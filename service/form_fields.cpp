/*
 * Decodes application/x-www-form-urlencoded text into ordered name and value pairs. Each piece is
 * percent-decoded to bytes first and only then converted from the form code page, so %XX sequences
 * are read as bytes in that code page. Any bad escape or failed conversion rejects the whole
 * input.
 */
#include "form_fields.h"

#include "util/codepage.h"
#include "util/split.h"
#include "util/text.h"

namespace tarvo::service {

namespace {

// Returns -1 for anything that is not a hexadecimal digit, which the caller treats as a bad
// escape.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> DecodeFormComponent(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%') {
      // Two characters must follow the "%". For "%4" at the end, i + 2 equals the size and
      // decoding fails.
      if (i + 2 >= text.size()) return std::nullopt;
      int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      // "%2B" gives 2 * 16 + 11 = 43, a literal "+", which is not turned into a blank because
      // decoding is a single pass.
      out.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::optional<FormFields> FormFields::Parse(std::string_view text, const std::string& codePage) {
  // Code page names are compared case-insensitively, so "utf-8" also skips conversion.
  bool utf8 = EqualsIgnoreCase(codePage, "UTF-8") || EqualsIgnoreCase(codePage, "UTF8");
  FormFields fields;
  for (const std::string& piece : SplitPieces(text, "&")) {
    if (piece.empty()) continue;
    std::size_t equals = piece.find('=');
    // With no "=", substr(0, npos) takes the whole piece as the name: "a=1&&b" gives ("a", "1")
    // and ("b", "").
    std::optional<std::string> name =
        DecodeFormComponent(std::string_view(piece).substr(0, equals));
    std::optional<std::string> value =
        equals == std::string::npos
            ? std::string()
            : DecodeFormComponent(std::string_view(piece).substr(equals + 1));
    if (!name || !value) return std::nullopt;
    if (!utf8) {
      try {
        name = DecodeCodePage(*name, codePage);
        value = DecodeCodePage(*value, codePage);
      } catch (const std::exception&) {
        return std::nullopt;
      }
    }
    fields.fields_.emplace_back(std::move(*name), std::move(*value));
  }
  return fields;
}

std::optional<FormFields> FormFields::ParseQuery(std::string_view target,
                                                 const std::string& codePage) {
  std::size_t question = target.find('?');
  // A target without "?" yields an empty set of fields, not a failure.
  if (question == std::string_view::npos) return FormFields();
  return Parse(target.substr(question + 1), codePage);
}

std::optional<std::string> FormFields::Get(std::string_view name) const {
  // Searches linearly in arrival order, so a repeated name yields its first value.
  for (const auto& [fieldName, value] : fields_)
    if (fieldName == name) return value;
  return std::nullopt;
}

}  // namespace tarvo::service
