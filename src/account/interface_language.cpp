/*
 * Sets the login window's captions from one table. For each control it holds the text before any
 * choice, the simplified text and the English text. It also maps language list entries to LangMode
 * values.
 */
#include "account/interface_language.h"

#include <array>

#include "protocol/texts.h"
#include "session/session.h"

namespace tarvo {

namespace {

struct LoginRow {
  LoginControl control;
  const char* beforeChoice;
  const char* simplified;
  const char* english;
};

// The before-choice column differs from the simplified one only in the login button and frame
// wording, and in an empty progress line.
constexpr std::array kLoginRows = {
    LoginRow{LoginControl::userNameLabel, "用户名:", "用户名:", "UserName:"},
    LoginRow{LoginControl::passwordLabel, "密  码:", "密  码:", "Password:"},
    LoginRow{LoginControl::languageLabel, "语  言:", "语  言:", "Language:"},
    LoginRow{LoginControl::rememberCheck, "记住密码", "记住密码", "save pass"},
    LoginRow{LoginControl::registrationButton, "帐户注册", "帐户注册", "Register"},
    LoginRow{LoginControl::topUpButton, "帐户充值", "帐户充值", "Top Up"},
    LoginRow{LoginControl::loginButton, "登  陆", "登  录", "Login"},
    LoginRow{LoginControl::exitButton, "关  闭", "关  闭", "Cancel"},
    LoginRow{LoginControl::progressLabel, "", "欢迎使用塔沃加速器（星耀）静态 v19.9",
             "Welcome to use Tarvo Network Game Client v19.9"},
    LoginRow{LoginControl::fieldsFrame, "登陆", "登录", "Login"},
};

}  // namespace

// Only the three known entries map to a language. Any other index, including -1 for no selection,
// gives kLangUnset.
int LangModeOfEntry(int entry) {
  switch (entry) {
    case kEntrySimplified:
      return kLangSimplified;
    case kEntryEnglish:
      return kLangEnglish;
    case kEntryTraditional:
      return kLangTraditional;
    default:
      return kLangUnset;
  }
}

void SetLoginTextsBeforeChoice(WindowState<LoginControl>& login) {
  login.SetCaption(LoginControl::window, std::string(kTitleChinese));
  for (const LoginRow& row : kLoginRows) login.SetCaption(row.control, row.beforeChoice);
  // The status check is captioned only here, so a later language choice leaves this text
  // unchanged.
  login.SetCaption(LoginControl::statusCheck, "断线重拨");
}

void SetLoginTexts(WindowState<LoginControl>& login, int langMode) {
  login.SetCaption(LoginControl::window, ApplicationTitle(langMode));
  for (const LoginRow& row : kLoginRows)
    login.SetCaption(row.control, PickText(langMode, row.english, row.simplified));
}

}  // namespace tarvo
