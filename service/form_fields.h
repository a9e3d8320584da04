#pragma once
// Fields of a form post body or of a query ("a=1&b=x%20y", application/x-www-form-urlencoded).
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvo::service {

// "%XX" becomes the byte XX and "+" a blank; nothing when a "%" is not followed by two
// hexadecimal digits.
std::optional<std::string> DecodeFormComponent(std::string_view text);

class FormFields {
 public:
  // Pieces between "&" that are empty are skipped (list requests join their keys with "&&"); a
  // piece without "=" is a name with an empty value. Nothing when any piece is badly encoded.
  // Names and values are taken as text in `codePage` (the deployment's form code page) and
  // kept as UTF-8; with UTF-8 the bytes are kept as they came, for the checks to judge.
  static std::optional<FormFields> Parse(std::string_view text,
                                         const std::string& codePage = "UTF-8");
  // The query of a request target ("/path?a=1"): the fields after the first "?".
  static std::optional<FormFields> ParseQuery(std::string_view target,
                                              const std::string& codePage = "UTF-8");

  // The first value given for `name`; nothing when the field is absent.
  std::optional<std::string> Get(std::string_view name) const;

 private:
  std::vector<std::pair<std::string, std::string>> fields_;
};

}  // namespace tarvo::service
