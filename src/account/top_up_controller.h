#pragma once
// The prepaid-card top-up dialog.
#include <string>

#include "app/service_client.h"
#include "app/views.h"
#include "app/window_state.h"
#include "util/text.h"

namespace tarvo {

enum class TopUpControl {
  Form3,  // caption
  sLabel1,
  sLabel2,
  sLabel3,
  sLabel4,
  UserID,
  Upassword,
  mycardid,
  mycardpass,
  sButton1,  // submit
  sButton2,  // cancel
  kCount
};

class TopUpController {
 public:
  static constexpr std::size_t kMinCardIdLength = 18;
  static constexpr std::size_t kMinCardPasswordLength = 12;

  TopUpController(ServiceClient& service, WindowView& view) : service_(service), view_(view) {}

  WindowState<TopUpControl>& state() { return state_; }
  void FormShow();
  void sButton1Click();
  void sButton2Click() { view_.Close(); }

  // TopUpUrl after a login, else the account host.
  std::string TargetUrl();

 private:
  std::string Field(TopUpControl c) const { return Trim(state_.Get(c).text); }
  void Refuse(const char* english, const char* chinese, TopUpControl focus);

  ServiceClient& service_;
  WindowView& view_;
  WindowState<TopUpControl> state_;
};

}  // namespace tarvo
