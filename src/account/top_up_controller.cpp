/*
 * Checks the prepaid-card top-up form and posts the account and card to the service's top-up page.
 * Each check returns at its first failure with both language texts and the field to point at. The
 * card number and card password must first be non-empty and then long enough, counted in
 * characters.
 */
#include "account/top_up_controller.h"

#include <array>

#include "protocol/endpoints.h"

namespace tarvo {

namespace {

using C = TopUpControl;
using Caption = TopUpController::Caption;

constexpr std::array kCaptions = {
    Caption{C::window, "帐户充值", "Top Up by Pre-paid cards"},
    Caption{C::userIdLabel, "用户名:", "UserID:"},
    Caption{C::passwordLabel, "密码:", "Password:"},
    Caption{C::cardNumberLabel, "充值卡号:", "Card ID:"},
    Caption{C::cardPasswordLabel, "充值密码:", "Card Password:"},
    Caption{C::submitButton, "充值", "Submit"},
    Caption{C::cancelButton, "取消", "Cancel"},
};

// Codes "1" to "3" tell a wrong account, a wrong card and an expired card apart; only "ok" is
// marked as success.
const std::vector<ReplyMessage> kReplies = {
    {"ok", "Successfully recharged", "充值成功", true},
    {"1", "The user name or password is incorrect, please check and try again",
     "用户名或密码不对，请核对后再试", false},
    {"2", "The card number or password is incorrect, please check and try again",
     "充值卡号或密码不对，请核对后再试", false},
    {"3", "This card has expired, please check and try again", "此充值卡已过期，请核对后再试",
     false},
    {nullptr, "Recharge failed, please try again later", "充值失败，请稍后再试", false},
};

}  // namespace

void TopUpController::OnShow() {
  ShowCaptions(kCaptions);
}

void TopUpController::SubmitForm() {
  if (Submitting()) return;
  std::string user = Field(C::UserID);
  if (AccountNameCheck check = CheckAccountName(user); !check.ok)
    return Refuse(check.english, check.chinese, C::UserID);
  std::string password = Field(C::Upassword);
  if (password.empty()) return Refuse("Password can not be empty", "密码不能为空", C::Upassword);
  std::string cardId = Field(C::mycardid);
  if (cardId.empty())
    return Refuse("Card number can not be empty", "充值卡号不能为空", C::mycardid);
  // A 17-character card number fails here with the format message, while an empty one already got
  // the empty message above.
  if (CharacterCount(cardId) < kMinCardIdLength)
    return Refuse("Card number format is wrong", "充值卡号格式不对", C::mycardid);
  std::string cardPassword = Field(C::mycardpass);
  if (cardPassword.empty())
    return Refuse("Card password can not be empty", "充值卡密码不能为空", C::mycardpass);
  if (CharacterCount(cardPassword) < kMinCardPasswordLength)
    return Refuse("Card password format is wrong", "充值卡密码格式不对", C::mycardpass);

  // The card fields are posted under the control names mycardid and mycardpass.
  Submit(TargetUrl(session().pages.topUp, endpoints::kTopUp),
         {{"UserID", user},
          {"Upassword", password},
          {"mycardid", cardId},
          {"mycardpass", cardPassword}},
         kReplies);
}

}  // namespace tarvo
