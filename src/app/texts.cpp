/*
 * Chooses interface text by language mode: the English text in English mode, otherwise the Chinese
 * text, converted to traditional characters only in traditional mode.
 */
#include "protocol/texts.h"

#include "app/session.h"
#include "util/chinese.h"

namespace tarvo {

std::string ChineseText(int langMode, std::string_view chinese) {
  return langMode == kLangTraditional ? ToTraditional(chinese) : std::string(chinese);
}

std::string PickText(int langMode, std::string_view english, std::string_view chinese) {
  return langMode == kLangEnglish ? std::string(english) : ChineseText(langMode, chinese);
}

std::string ApplicationTitle(int langMode) {
  return PickText(langMode, kTitleEnglish, kTitleChinese);
}

}  // namespace tarvo
