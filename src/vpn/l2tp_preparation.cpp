/*
 * Gets the system ready for an L2TP dial. EnsureL2tpReady opens the RasMan parameters key and
 * reads ProhibitIpSec. Only when the value differs from kProhibitIpSec does it write the value,
 * tell the user and run PrepareL2tp. PrepareL2tp writes the value again through the key-creating
 * call and ensures the L2TP service runs.
 */
#include "vpn/l2tp_preparation.h"

#include <exception>

#include "protocol/texts.h"

namespace tarvo {

namespace {

constexpr const char* kLineSeparator = "\r\n\r\n";

// The key stays open for the check only; it is closed on every way out.
class OpenParameters {
 public:
  // The key is opened on construction and closed in the destructor, but only if the open
  // succeeded.
  explicit OpenParameters(L2tpSystem& l2tp) : l2tp_(l2tp), open_(l2tp.OpenRasManParameters()) {}
  ~OpenParameters() {
    if (open_) l2tp_.CloseRasManParameters();
  }
  bool open() const { return open_; }

 private:
  L2tpSystem& l2tp_;
  bool open_;
};

}  // namespace

bool L2tpPreparation::EnsureL2tpReady() {
  OpenParameters parameters(link_.l2tp);
  // When the key cannot be opened, false is returned, and the message tells the user the link will
  // use mode one.
  if (!parameters.open()) {
    link_.observer.ShowMessage(
        MessageIcon::None,
        link_.Text("System error, does not support L2TP, will be linked with PPTP",
                   "系统出错，不支持模式二，将以模式一连接"));
    return false;
  }
  std::optional<int32_t> value = link_.l2tp.ReadProhibitIpSec();
  // A missing value, an empty optional, also differs from kProhibitIpSec, so it gets written too.
  if (value != kProhibitIpSec) {
    link_.l2tp.WriteProhibitIpSec(kProhibitIpSec);
    link_.observer.ShowMessage(
        MessageIcon::None,
        link_.Text(
            "1、Setting L2TP parameters, please wait for 10 seconds",
            "1、此台电脑是第一次使用L2TP模式，点击确定后将自动进行必要的参数设置，请稍等10秒左右") +
            kLineSeparator +
            link_.Text("2、If there is a special problem, please restart your computer",
                       "2、如果导致您的网络断线或无法成功连接，请重新启动电脑再试"));
    link_.ShowStatus(link_.Text("Setting L2TP parameters, please wait for 10 seconds...",
                                "正在进行L2TP设置，请稍等10秒左右......"));
    PrepareL2tp();
  }
  return true;
}

void L2tpPreparation::PrepareL2tp() {
  try {
    // A std::exception from this write is ignored, and the same holds for the daemon start below.
    link_.l2tp.WriteProhibitIPSecCreatingKey(kProhibitIpSec);
  } catch (const std::exception&) {
  }
  // If the start call throws, this stays Failed, which skips the settling wait.
  L2tpDaemonStart start = L2tpDaemonStart::Failed;
  try {
    start = link_.l2tp.EnsureL2tpDaemonRunning();
  } catch (const std::exception&) {
  }
  // Only a service that was started now needs time; one that runs already or cannot run does not.
  if (start == L2tpDaemonStart::Started) link_.scheduler.WaitPumping(kServiceSettleMs);
}

}  // namespace tarvo
