/*
 * Checks the registration form and posts it to the service's registration page, together with the
 * machine's identity. SubmitForm refuses while a VPN link is up. It then checks the name, the
 * password length, the confirmation, whether the two passwords match and whether at least one
 * contact field is filled, and stops at the first failure. The constructor turns the
 * required-contacts hint red once; OnShow only sets the captions for the interface language.
 */
#include "account/registration_controller.h"

#include <array>

#include "protocol/endpoints.h"

namespace tarvo {

namespace {

using C = RegistrationControl;
using Caption = RegistrationController::Caption;

constexpr std::array kCaptions = {
    Caption{C::window, "帐户注册", "Register"},
    Caption{C::userIdLabel, "用户名:", "UserName:"},
    Caption{C::passwordLabel, "密码:", "Password:"},
    Caption{C::confirmPasswordLabel, "确认密码:", "Confirm Password:"},
    Caption{C::realNameLabel, "姓名:", "Full name:"},
    Caption{C::mobileLabel, "电话:", "Phone:"},
    Caption{C::emailLabel, "邮箱:", "E-Mail:"},
    Caption{C::qqLabel, "QQ:", "QQ:"},
    Caption{C::addressLabel, "地址:", "Address:"},
    Caption{C::requiredHintLabel, "联系信息至少要填写一项", "need to fill in 1"},
    Caption{C::submitButton, "注册", "Submit"},
    Caption{C::cancelButton, "取消", "Cancel"},
};

// Besides "ok", the service answers "1" when registration is closed and "2" when the name is
// taken; the entry without a code holds the general failure texts.
const std::vector<ReplyMessage> kReplies = {
    {"ok", "Successfully registered", "注册成功", true},
    {"1", "Has stopped registration function, please contact customer service",
     "已经停止注册功能，请联系客服", false},
    {"2", "User name already exists, please re-enter a new name",
     "用户名已经存在，请重新输入用户名", false},
    {nullptr, "Registration failed, please try again", "注册失败，请再试", false},
};

}  // namespace

RegistrationController::RegistrationController(ServiceClient& service, SystemInfo& system,
                                               GatewayMacReader gatewayMac, WindowView& view)
    : AccountFormController(service, view), system_(system), gatewayMac_(std::move(gatewayMac)) {
  state_.SetFontColor(C::requiredHintLabel, FontColor::Red);
}

void RegistrationController::OnShow() {
  ShowCaptions(kCaptions);
}

void RegistrationController::SubmitForm() {
  if (Submitting()) return;
  // This refusal comes before any field is read and passes kCount in place of a field control.
  if (session().link.connected)
    return Refuse("Please disconnect before you operate", "请您断开连接后进行操作", C::kCount);
  std::string user = Field(C::UserID);
  if (AccountNameCheck check = CheckAccountName(user); !check.ok)
    return Refuse(check.english, check.chinese, C::UserID);
  std::string password = Field(C::Upassword);
  if (CharacterCount(password) < kMinPasswordLength)
    return Refuse("Need at least 6", "密码至少6位", C::Upassword);
  std::string confirmation = Field(C::Upassword2);
  if (confirmation.empty())
    return Refuse("Confirm Password can not be empty", "确认密码不能为空", C::Upassword2);
  if (state_.Get(C::Upassword).text != state_.Get(C::Upassword2).text)
    return Refuse("The two input password do not match", "输入的二次密码不一致", C::Upassword);
  bool anyContact = false;
  // Any one of the five contact fields being non-empty is enough.
  for (C contact : {C::User_True, C::User_Mobile, C::Email_Address, C::User_QQ, C::User_Address})
    anyContact = anyContact || !Field(contact).empty();
  if (!anyContact)
    return Refuse("The above 4 at least need to fill in 1", "联系信息至少要填写一项", C::Upassword);

  // The posted names follow the control names; the last four entries carry the machine's identity,
  // from SystemInfo and the gateway reader.
  std::vector<FormField> fields = {
      {"UserID", user},
      {"Upassword", password},
      {"Upassword2", confirmation},
      {"User_True", Field(C::User_True)},
      {"User_Mobile", Field(C::User_Mobile)},
      {"Email_Address", Field(C::Email_Address)},
      {"User_QQ", Field(C::User_QQ)},
      {"User_Address", Field(C::User_Address)},
      {"usersid", system_.UserSidText()},
      {"usermac", gatewayMac_ ? gatewayMac_() : std::string()},
      {"userpcname", system_.ComputerName()},
      {"userosname", system_.OsProductName()},
  };
  Submit(TargetUrl(session().pages.registration, endpoints::kRegister), fields, kReplies);
}

}  // namespace tarvo
