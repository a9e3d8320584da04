#pragma once
// The controls of the login window, by the names the rest of the code uses.
namespace tarvo {

enum class LoginControl {
  window,       // the window itself: caption
  bannerPage,   // banner page: caption = address
  fieldsFrame,  // frame of the fields
  userNameLabel,
  passwordLabel,
  languageLabel,
  userNameEdit,
  passwordEdit,
  rememberCheck,       // remember name and password
  languageList,        // interface language list
  registrationButton,  // registration
  topUpButton,         // top-up
  loginButton,
  exitButton,
  progressLabel,  // welcome, progress and result line
  statusCheck,    // never shown; saved with the other settings
  kCount
};

// Entries of the language list, in list order.
enum LanguageEntry : int { kEntrySimplified = 0, kEntryEnglish = 1, kEntryTraditional = 2 };

}  // namespace tarvo
