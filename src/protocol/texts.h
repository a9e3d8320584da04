#pragma once
// Every user-visible text is an (English, simplified Chinese) pair written where it is shown.
// LangMode 2 picks the English text, 3 the Chinese text converted to traditional characters at
// that moment, anything else the Chinese text as it stands.
#include <string>
#include <string_view>

namespace tarvo {

// Interface language values (LangMode).
enum : int { kLangUnset = 0, kLangSimplified = 1, kLangEnglish = 2, kLangTraditional = 3 };

std::string PickText(int langMode, std::string_view english, std::string_view chinese);

// The Chinese text in the interface's script: unchanged, or traditional for LangMode 3.
std::string ChineseText(int langMode, std::string_view chinese);

// The application title.
inline constexpr std::string_view kTitleChinese = "塔沃加速器（星耀）静态 v19.9";
inline constexpr std::string_view kTitleEnglish = "Tarvo Network Game Client v19.9";
std::string ApplicationTitle(int langMode);

}  // namespace tarvo
