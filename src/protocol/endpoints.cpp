/*
 * Builds an endpoint's language variant by inserting a suffix before ".php".
 */
#include "protocol/endpoints.h"

#include "protocol/texts.h"

namespace tarvo::endpoints {

std::string LanguageVariant(const std::string& path, int langMode) {
  const char* suffix = langMode == kLangEnglish       ? "_en"
                       : langMode == kLangTraditional ? "_tw"
                                                      : nullptr;
  if (!suffix) return path;
  // The last ".php" is used: "/x/list.php" in English becomes "/x/list_en.php". A path without
  // ".php" is returned unchanged.
  std::size_t dot = path.rfind(".php");
  if (dot == std::string::npos) return path;
  return path.substr(0, dot) + suffix + path.substr(dot);
}

}  // namespace tarvo::endpoints
