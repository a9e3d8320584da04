/*
 * Runs the main window's version reminder and account expiry check against the session the
 * ServiceClient holds. CheckExpiry posts the account's name and password, ends the link on one of
 * three exact replies, and hands any other non-empty reply to WarnOfRemainingDays. Counters in the
 * session's account limit each kind of balloon to kMaxHints.
 */
#include "account/account_checks.h"

#include "account/account_form.h"
#include "protocol/endpoints.h"
#include "util/split.h"

namespace tarvo {

namespace {
constexpr const char* kNewerVersion = "20.0";
}

AccountChecks::AccountChecks(MainView& view, WindowState<MainControl>& state,
                             ServiceClient& service, std::function<void()> disconnect)
    : view_(view), state_(state), service_(service), disconnect_(std::move(disconnect)) {}

// Counts every call, whether or not a newer version was announced. With kMaxHints 2, calls made at
// counts 0 and 1 return true and the third returns false, so the caller can stop checking. The
// login's update decision resets the count.
bool AccountChecks::CheckVersion() {
  Session& session = service_.session();
  if (session.account.updateHintCount >= kMaxHints) return false;
  if (session.service.updateVersion == kNewerVersion) {
    int lang = session.language;
    view_.ShowBalloon(
        PickText(lang, "Update Info", "更新提示"),
        PickText(
            lang,
            "There have been updated version, the old version may not be available, we strongly "
            "recommend that you download the latest version",
            "已经有更新版本，强烈建议您下载最新版本"),
        kBalloonTimeoutMs);
  }
  ++session.account.updateHintCount;
  return true;
}

void AccountChecks::CheckExpiry() {
  Session& session = service_.session();
  std::string reply = service_.PostWithFailover(
      endpoints::LanguageVariant(endpoints::kExpiryCheck, session.language),
      {{"UserID", session.account.userName}, {"Upassword", session.account.password}},
      kAccountPostTimeoutMs);
  // An empty reply, such as a failed post, changes nothing.
  if (reply.empty()) return;
  if (reply == endpoints::kReplyExpire)
    return EndLink("This account has expired, please recharge in time to use",
                   "此帐户已过期，请及时充值后才能使用此功能");
  if (reply == endpoints::kReplyUseup)
    return EndLink("This account free test time has run out, please register normal account",
                   "此帐户免费测试时间已经用完，请注册正式帐户");
  if (reply == endpoints::kReplyError)
    return EndLink("This account  exist error, please contact customer service",
                   "此帐户存在错误，请联系客服人员");
  WarnOfRemainingDays(reply);
}

// The link is cut and its label set before the message shows. With no disconnect operation set,
// only the label and the message change.
void AccountChecks::EndLink(const char* english, const char* chinese) {
  if (disconnect_) disconnect_();
  int lang = service_.session().language;
  state_.SetCaption(MainControl::linkStatusLabel, PickText(lang, "Disconnected", "已经断开"));
  view_.ShowMessage(MessageIcon::None, PickText(lang, english, chinese));
}

void AccountChecks::WarnOfRemainingDays(const std::string& reply) {
  Session& session = service_.session();
  if (session.account.expiryHintCount >= kMaxHints) return;
  // A reply "remaind day:2" gives label "remaind day" and count "2". The label must contain the
  // language's wording, ignoring case, and 2 ≤ kMaxRemainingDays, so a balloon shows; a count of 5
  // shows none. Only a shown balloon is counted.
  auto pieces = Split5(reply, ":");
  const std::string& label = pieces[0];
  const std::string& count = pieces[1];
  int lang = session.language;
  if (!ContainsIgnoreCase(label, PickText(lang, "remaind day", "剩余天数"))) return;
  // A count that is not a whole number gives no warning.
  auto days = ParseInt32(count);
  if (!days || *days > kMaxRemainingDays) return;
  view_.ShowBalloon(
      PickText(lang, "Expired prompt", "过期提醒"),
      lang == kLangEnglish
          ? "Your Account remaind day:" + count + "day,please top up in time"
          : ChineseText(lang, "您的帐户剩余天数为") + count + ChineseText(lang, "天，请及时充值"),
      kBalloonTimeoutMs);
  ++session.account.expiryHintCount;
}

}  // namespace tarvo
