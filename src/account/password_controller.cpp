/*
 * Checks the password change form field by field and posts it to the service's password page, with
 * the service's reply codes tied to texts in both languages. SubmitForm returns at its first
 * failing check and hands Refuse both texts and the field concerned. OnShow only sets the captions
 * for the interface language.
 */
#include "account/password_controller.h"

#include <array>

#include "protocol/endpoints.h"

namespace tarvo {

namespace {

using C = PasswordControl;
using Caption = PasswordController::Caption;

// Each entry gives the Chinese text before the English one.
constexpr std::array kCaptions = {
    Caption{C::window, "修改密码", "Update Password"},
    Caption{C::userIdLabel, "用户名:", "UserID:"},
    Caption{C::oldPasswordLabel, "旧密码:", "Password:"},
    Caption{C::newPasswordLabel, "新密码:", "New Password:"},
    Caption{C::confirmPasswordLabel, "确认密码:", "Confirm Password:"},
    Caption{C::submitButton, "修改", "Submit"},
    Caption{C::cancelButton, "取消", "Cancel"},
};

// Only the "ok" entry is marked as success; the last entry has no code and holds the general
// failure texts.
const std::vector<ReplyMessage> kReplies = {
    {"ok", "Successfully updated", "修改成功", true},
    {"1", "The user name or password is incorrect, please check and try again",
     "用户名或密码不对，请核对后再试", false},
    {nullptr, "update failed, please try again later", "修改失败，请稍后再试", false},
};

}  // namespace

void PasswordController::OnShow() {
  ShowCaptions(kCaptions);
}

void PasswordController::SubmitForm() {
  // While Submitting() reports a post in progress, another press does nothing.
  if (Submitting()) return;
  std::string user = Field(C::UserID);
  if (AccountNameCheck check = CheckAccountName(user); !check.ok)
    return Refuse(check.english, check.chinese, C::UserID);
  std::string current = Field(C::Upassword);
  if (current.empty()) return Refuse("Password cannot be empty", "旧密码不能为空", C::Upassword);
  std::string fresh = Field(C::Upassword1);
  // The new password's length is counted in characters, not bytes; the current password only has
  // to be non-empty.
  if (CharacterCount(fresh) < kMinPasswordLength)
    return Refuse("Need at least 6", "新密码至少6位", C::Upassword1);
  std::string confirmation = Field(C::Upassword2);
  if (confirmation.empty())
    return Refuse("Confirm Password can not be empty", "确认密码不能为空", C::Upassword2);
  if (state_.Get(C::Upassword1).text != state_.Get(C::Upassword2).text)
    return Refuse("The two input password do not match", "输入的二次密码不一致", C::Upassword1);

  Submit(TargetUrl(session().pages.password, endpoints::kPassword),
         {{"UserID", user},
          {"Upassword", current},
          {"Upassword1", fresh},
          {"Upassword2", confirmation}},
         kReplies);
}

}  // namespace tarvo
